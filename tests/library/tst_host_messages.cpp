// The host's reading of a call: only a call as the tool encodes it is made.
#include "HostMessages.h"

#include <QTest>

#include <cstring>
#include <vector>

class HostMessagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostTakesOnlyBytesAsManyAsTheLengthOffers_data();
    void hostTakesOnlyBytesAsManyAsTheLengthOffers();
};

// Each row: GetErrorMessage's buffer length, the bytes the message brings for the buffer, and
// whether the host makes the call. The library is told the length: memory of another size would
// have it report a write within the length as an overrun, or miss one beyond it.
void HostMessagesTest::hostTakesOnlyBytesAsManyAsTheLengthOffers_data()
{
    QTest::addColumn<qint32>("length");
    QTest::addColumn<quint32>("bytes");
    QTest::addColumn<bool>("made");

    QTest::newRow("as many") << 4 << 4u << true;
    QTest::newRow("none for none") << 0 << 0u << true;
    QTest::newRow("none for a negative length") << -1 << 0u << true;
    QTest::newRow("fewer") << 4 << 3u << false;
    QTest::newRow("more") << 3 << 4u << false;
    QTest::newRow("none for a length") << 53713 << 0u << false; // found by fuzz_host_call
    QTest::newRow("some for a negative length") << -1 << 1u << false;
}

void HostMessagesTest::hostTakesOnlyBytesAsManyAsTheLengthOffers()
{
    QFETCH(qint32, length);
    QFETCH(quint32, bytes);
    QFETCH(bool, made);

    const k4::EntryInfo &entry = *k4::FindEntry("GetErrorMessage_ex6");
    std::vector<std::uint8_t> frame;
    k4::host::Writer call(frame, k4::host::Message::Call);
    call.u8(std::uint8_t(entry.entry));
    const qint32 code = 28720;
    call.bytes(&code, 4);
    call.bytes(&length, 4);
    call.u32(bytes);
    call.bytes(std::vector<std::uint8_t>(bytes, 0xEE).data(), bytes);
    call.finish();

    k4::host::Reader payload(frame.data() + k4::host::kFrameHeader,
                             frame.size() - k4::host::kFrameHeader);
    k4::host::HostCall decoded;
    std::vector<std::uint8_t> memory;
    const bool taken = k4::host::DecodeCall(payload, decoded, [&](std::size_t, std::uint32_t size) {
        memory.assign(size + 1, 0);
        return memory.data();
    });
    QCOMPARE(taken, made);
    if (made) {
        QCOMPARE(&decoded.entry(), &entry);
        QCOMPARE(decoded.offered(2), qint64(bytes));
        QCOMPARE(decoded.scalar(1), qint64(length));
    }
}

QTEST_GUILESS_MAIN(HostMessagesTest)
#include "tst_host_messages.moc"
