// What every entry point of the description shares, asserted for each entry of k4::kEntries, so
// that an entry added to EntryPoints.def is held to it before it has a test of its own: called
// as the tool calls it (its profile's defaults), the simulated controller refuses it while no
// connection is open and leaves every output as it was, and with a connection it stays inside
// the bytes it is offered and answers a code that has a text.
#include "AnyCall.h"
#include "CallProfiles.h"
#include "CommunicationLibrary.h"
#include "LinkedLibrary.h"
#include "ResultCodes.h"

#include <QTest>

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The arguments that the tool passes where the operator gives none.
class ProfileDefaults {
public:
    explicit ProfileDefaults(const k4::EntryInfo &entry)
        : m_profile(k4::Profile(entry.entry))
    {
    }

    std::int64_t scalar(const k4::ParamInfo &param, bool)
    {
        return m_profile.defaultScalar(param.name);
    }
    bool null(const k4::ParamInfo &) { return false; }
    std::string text()
    {
        for (const k4::ParamInfo &param : k4::Info(m_profile.entry).params) {
            if (param.kind == k4::ParamKind::Text) {
                const auto bytes = m_profile.defaultBytes(param);
                return {bytes.begin(), bytes.end()};
            }
        }
        return {};
    }
    void fill(const k4::ParamInfo &param, std::uint8_t *bytes, std::int32_t count)
    {
        const auto given = m_profile.defaultBytes(param);
        // A profile without default bytes gives no pointer, which memcpy may not be handed.
        if (!given.empty())
            std::memcpy(bytes, given.data(), std::min(given.size(), std::size_t(count)));
    }

private:
    k4::CallProfile m_profile;
};

// Every output as it is before and after the call: the value behind each pointer and the bytes
// offered of each buffer and record that the library fills.
class Outputs final : public k4::CommunicationLibrary {
public:
    explicit Outputs(k4::CommunicationLibrary &library)
        : m_library(library)
    {
    }

    std::vector<std::vector<std::uint8_t>> before;
    std::vector<std::vector<std::uint8_t>> after;

protected:
    k4::CallResult call(k4::Entry entry, k4::Arguments arguments) override
    {
        before = Taken(entry, arguments);
        const k4::CallResult result = m_library.call(entry, arguments);
        after = Taken(entry, arguments);
        return result;
    }

private:
    static std::vector<std::vector<std::uint8_t>> Taken(k4::Entry entry, k4::Arguments arguments)
    {
        const k4::EntryInfo &info = k4::Info(entry);
        std::vector<std::vector<std::uint8_t>> taken;
        for (std::size_t i = 0; i < info.params.size(); ++i) {
            const k4::ParamInfo &param = info.params[i];
            if (!param.isOutput())
                continue;
            const auto *bytes = static_cast<const std::uint8_t *>(arguments[i]);
            const auto size = param.isBytes() ? std::size_t(k4::OfferedBytes(info, i, arguments))
                                              : std::size_t(param.width);
            taken.emplace_back(bytes, bytes + size);
        }
        return taken;
    }

    k4::CommunicationLibrary &m_library;
};

// Entries that answer without a connection: the one that opens it, and the texts of the codes.
bool NeedsNoConnection(k4::Entry entry)
{
    return entry == k4::Entry::LoadConnection_ex6 || entry == k4::Entry::GetErrorMessage_ex6;
}

// The controller's own text for the code, German and English.
bool HasText(std::int32_t code)
{
    k4::GuardedBytes text(256);
    return GetErrorMessage_ex6(code, text.offered(), text.data()) == velmora::Ok &&
           text.text().find(" / ") != std::string::npos;
}

} // namespace

class EveryEntryPoint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isRefusedWithoutConnectionAndStaysInsideItsBytes_data();
    void isRefusedWithoutConnectionAndStaysInsideItsBytes();
};

void EveryEntryPoint::isRefusedWithoutConnectionAndStaysInsideItsBytes_data()
{
    QTest::addColumn<int>("entry");
    for (const k4::EntryInfo &entry : k4::kEntries)
        QTest::newRow(entry.name.data()) << int(entry.entry);
}

void EveryEntryPoint::isRefusedWithoutConnectionAndStaysInsideItsBytes()
{
    QFETCH(int, entry);
    const k4::EntryInfo &info = k4::kEntries[std::size_t(entry)];
    k4::LinkedLibrary linked;
    ProfileDefaults defaults(info);
    if (!NeedsNoConnection(info.entry)) {
        Outputs outputs(linked);
        AnyCall refused(info, defaults);
        QCOMPARE(refused.make(outputs), std::int32_t(velmora::NoConnection));
        QVERIFY(refused.guardsIntact());
        QCOMPARE(outputs.after, outputs.before);
    }

    std::uint8_t record[] = {2, 0, 0, 0, 0, 0, 1, 2, 0};
    QCOMPARE(LoadConnection_ex6(5, "K4ONLINE", 9, record), std::int32_t(velmora::Ok));
    AnyCall call(info, defaults);
    const std::int32_t code = call.make(linked);
    UnloadConnection_ex6(5);
    // The default connection number is 0, which the opening call may have opened.
    UnloadConnection_ex6(0);
    QVERIFY(call.guardsIntact());
    QVERIFY2(HasText(code), qPrintable(QString::number(code)));
}

QTEST_GUILESS_MAIN(EveryEntryPoint)
#include "tst_every_entry_point.moc"
