/*
 * Checks when a form keeps its window and when it throws it away, using a small form that counts
 * its builds. Hiding, by the cancel button or by Escape under HidesLikeCancel, must leave the same
 * window and contents for the next showing; the close box, or Escape under ClosesLikeCloseBox,
 * must drop it so that the next showing builds a fresh one. A test makes its TestBench before the
 * form, because the form is constructed from the bench's services, and finds the controls by the
 * object names set in buildWindow.
 */
#include "TestBench.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A form with a box, a cancel button and a variable that must outlive its window.
class SampleForm final : public Form {
public:
    explicit SampleForm(Services services, EscapeKey escape = EscapeKey::HidesLikeCancel,
                        std::optional<QPoint> place = std::nullopt)
        : Form(services, escape, place)
    {
    }

    // Counts the calls of buildWindow, which tells a window shown again (still 1) from one built
    // anew (2).
    int builds = 0;
    int variable = 0;

private:
    void buildWindow(QDialog &window) override
    {
        ++builds;
        window.setObjectName(QStringLiteral("SAMPLE_FRM"));
        window.resize(200, 100);
        auto *layout = new QVBoxLayout(&window);
        auto *box = new QLineEdit(&window);
        box->setObjectName(QStringLiteral("txtBox"));
        box->setText(QStringLiteral("0"));
        auto *cancel = new QPushButton(QStringLiteral("zurück/cancel"), &window);
        cancel->setObjectName(QStringLiteral("IDCANCEL"));
        layout->addWidget(box);
        layout->addWidget(cancel);
        // textEdited is emitted for the operator's edits and not for setText, so filling the box
        // with "0" never counts. The window is the context object, so the connection ends with the
        // window while the form and its counter live on.
        QObject::connect(box, &QLineEdit::textEdited, &window, [this] { ++variable; });
        QObject::connect(cancel, &QPushButton::clicked, &window, [this] { hideWindow(); });
    }
};

} // namespace

class FormLifetimeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cancelHidesAndTheNextOpeningShowsTheSameContents();
    void closeBoxDiscardsTheWindowButNotTheVariables();
    void escapeActsAsCancelOrAsTheCloseBox();
    void fixedPlaceIsKeptAtEveryBuild();
    void openShowsModallyAndReturnsWhenHidden();
};

void FormLifetimeTest::cancelHidesAndTheNextOpeningShowsTheSameContents()
{
    TestBench bench;
    SampleForm form(bench.services);
    QDialog &window = bench.show(form);
    Operator::Retype(Control<QLineEdit>(window, "txtBox"), QStringLiteral("45"));
    Operator::Click(Control<QPushButton>(window, "IDCANCEL"));
    QVERIFY(!window.isVisible());

    QDialog &again = bench.show(form);
    QCOMPARE(&again, &window);
    QCOMPARE(form.builds, 1);
    QCOMPARE(Control<QLineEdit>(again, "txtBox").text(), QStringLiteral("45"));
}

void FormLifetimeTest::closeBoxDiscardsTheWindowButNotTheVariables()
{
    TestBench bench;
    SampleForm form(bench.services);
    QDialog &window = bench.show(form);
    Operator::Retype(Control<QLineEdit>(window, "txtBox"), QStringLiteral("45"));
    const int variable = form.variable;
    // With a count of zero the last comparison would pass even if the variable had been reset.
    QVERIFY(variable > 0);
    // Becomes null when the dialog is destroyed, so the deletion can be checked later without
    // touching the reference, which dangles by then.
    QPointer<QDialog> first = &window;

    Operator::CloseWindow(window);
    QVERIFY(!form.existingWindow());

    QDialog &again = bench.show(form);
    QVERIFY(!first);
    QCOMPARE(form.builds, 2);
    QCOMPARE(Control<QLineEdit>(again, "txtBox").text(), QStringLiteral("0"));
    QCOMPARE(form.variable, variable);
}

void FormLifetimeTest::escapeActsAsCancelOrAsTheCloseBox()
{
    TestBench bench;
    SampleForm withCancel(bench.services, EscapeKey::HidesLikeCancel);
    QDialog &kept = bench.show(withCancel);
    QTest::keyClick(&kept, Qt::Key_Escape);
    QVERIFY(!kept.isVisible());
    QCOMPARE(withCancel.existingWindow(), &kept);

    SampleForm withoutCancel(bench.services, EscapeKey::ClosesLikeCloseBox);
    QDialog &discarded = bench.show(withoutCancel);
    QTest::keyClick(&discarded, Qt::Key_Escape);
    QVERIFY(!withoutCancel.existingWindow());
}

void FormLifetimeTest::fixedPlaceIsKeptAtEveryBuild()
{
    TestBench bench;
    SampleForm form(bench.services, EscapeKey::ClosesLikeCloseBox, QPoint(579, 173));
    QDialog &window = bench.show(form);
    QCOMPARE(window.geometry().topLeft(), QPoint(579, 173));
    Operator::CloseWindow(window);
    QCOMPARE(bench.show(form).geometry().topLeft(), QPoint(579, 173));
}

void FormLifetimeTest::openShowsModallyAndReturnsWhenHidden()
{
    TestBench bench;
    SampleForm form(bench.services);
    QWidget owner;
    owner.show();
    bool wasModal = false;
    // Queued before open(), which returns only once the window is hidden: the timer fires inside
    // its event loop, and the click on the cancel button is what lets it return.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        wasModal = modal && modal == form.existingWindow() && modal->parentWidget() == &owner;
        if (modal)
            Operator::Click(Control<QPushButton>(*modal, "IDCANCEL"));
    });
    form.open(&owner);
    QVERIFY(wasModal);
    QVERIFY(form.existingWindow());
}

QTEST_MAIN(FormLifetimeTest)
#include "tst_form_lifetime.moc"
