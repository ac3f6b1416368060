// The host's reading of a call and the tool's reading of the host's answers: only a frame as the
// other end encodes it is taken.
#include "HostMessages.h"

#include <QTest>

#include <cstring>
#include <vector>

class HostMessagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hostTakesOnlyBytesAsManyAsTheLengthOffers_data();
    void hostTakesOnlyBytesAsManyAsTheLengthOffers();
    void hostTakesTextsAsTheToolSendsThem_data();
    void hostTakesTextsAsTheToolSendsThem();
    void toolTakesAnswersAsTheHostSendsThem_data();
    void toolTakesAnswersAsTheHostSendsThem();
};

namespace {

QByteArray Text(const QByteArray &text)
{
    QByteArray bytes(4, '\0');
    const auto length = quint32(text.size());
    std::memcpy(bytes.data(), &length, 4);
    return bytes + text;
}

QByteArray Long(qint32 value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), 4);
}

k4::host::Reader PayloadOf(const QByteArray &payload)
{
    return {reinterpret_cast<const std::uint8_t *>(payload.constData()),
            std::size_t(payload.size())};
}

} // namespace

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
    call.u32(1);
    call.u8(std::uint8_t(entry.entry));
    call.u32(k4::host::kNoProcessor);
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
    std::uint32_t number = 0;
    const bool taken =
        k4::host::DecodeCall(payload, number, decoded, [&](std::size_t, std::uint32_t size) {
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

// Each row: the text's flag byte (present) and its bytes, in a LoadConnection call; whether the
// host makes the call. The tool sends a text as a C string, and a null one empty with flag 0.
void HostMessagesTest::hostTakesTextsAsTheToolSendsThem_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("made");

    QTest::newRow("a text") << 1 << QByteArray("K4ONLINE") << true;
    QTest::newRow("an empty text") << 1 << QByteArray() << true;
    QTest::newRow("no text") << 0 << QByteArray() << true;
    QTest::newRow("a zero byte inside") << 1 << QByteArray("K4\0ONLINE", 9) << false;
    QTest::newRow("a zero byte at the end") << 1 << QByteArray("K4\0", 3) << false;
    QTest::newRow("no text, yet bytes") << 0 << QByteArray("K4") << false;
    QTest::newRow("flag 2") << 2 << QByteArray("K4ONLINE") << false;
    QTest::newRow("flag 255, no text") << 255 << QByteArray() << false;
}

void HostMessagesTest::hostTakesTextsAsTheToolSendsThem()
{
    QFETCH(int, flag);
    QFETCH(QByteArray, text);
    QFETCH(bool, made);

    const k4::EntryInfo &entry = k4::Info(k4::Entry::LoadConnection_ex6);
    const qint16 connection = 1, recordLength = 2;
    QByteArray payload = Long(1) + char(entry.entry) + Long(0);
    payload += QByteArray(reinterpret_cast<const char *>(&connection), 2);
    payload += char(flag) + Text(text);
    payload += QByteArray(reinterpret_cast<const char *>(&recordLength), 2);
    payload += Long(2) + QByteArray(2, '\x01');

    k4::host::Reader reader = PayloadOf(payload);
    k4::host::HostCall decoded;
    std::vector<std::uint8_t> memory;
    std::uint32_t number = 0;
    const bool taken =
        k4::host::DecodeCall(reader, number, decoded, [&](std::size_t, std::uint32_t size) {
            memory.assign(size, 0);
            return memory.data();
        });
    QCOMPARE(taken, made);
    if (made && flag == 1)
        QCOMPARE(QByteArray(static_cast<const char *>(decoded.argument(1))), text);
    if (made && flag == 0)
        QVERIFY(!decoded.argument(1));
}

// Each row: a frame's kind and payload as the host might send it for an as_zustand call, and
// whether the tool takes it. Flag bytes are 0 or 1, a missing entry point has no code, a text
// no zero byte.
void HostMessagesTest::toolTakesAnswersAsTheHostSendsThem_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("taken");

    const int returned = int(k4::host::Message::Returned);
    const QByteArray tag = Long(1) + char(k4::Entry::as_zustand_ex6);
    QTest::newRow("returned") << returned << tag + Long(5) + '\0' + '\x07' << true;
    QTest::newRow("missing") << returned << tag + Long(0) + '\x01' + '\x07' << true;
    QTest::newRow("missing flag 2") << returned << tag + Long(0) + '\x02' + '\x07' << false;
    QTest::newRow("missing with a code") << returned << tag + Long(5) + '\x01' + '\x07' << false;
    QTest::newRow("returned, cut short") << returned << tag + Long(5) + '\0' << false;

    const int overrun = int(k4::host::Message::Overrun);
    const QByteArray place = tag + QByteArray(1, '\0') + Long(1) + Long(3);
    QTest::newRow("overrun") << overrun << place + '\x01' + '\0' + '\0' << true;
    QTest::newRow("into an input") << overrun << place + '\0' + '\0' + '\x01' << true;
    QTest::newRow("overrun, trapped 2") << overrun << place + '\x02' + '\0' + '\0' << false;
    QTest::newRow("overrun, before 9") << overrun << place + '\0' + '\x09' + '\0' << false;
    QTest::newRow("overrun, input 3") << overrun << place + '\0' + '\0' + '\x03' << false;

    const int ready = int(k4::host::Message::Ready);
    QByteArray names;
    for (const k4::EntryInfo &entry : k4::kEntries)
        names += Text(QByteArray(entry.name.data(), qsizetype(entry.name.size())));
    const auto build = [](std::uint32_t protocol, std::uint64_t description) {
        return Long(qint32(k4::host::kReadyMark)) + Long(qint32(protocol)) +
               QByteArray(reinterpret_cast<const char *>(&description), 8);
    };
    const QByteArray ours = build(k4::host::kProtocolVersion, k4::host::DescriptionHash());
    QTest::newRow("ready") << ready << ours + '\x01' + Text("/lib/libV.so") + names << true;
    QTest::newRow("not ready") << ready << ours + '\0' + Text("no file could be loaded") << true;
    QTest::newRow("ready, loaded 3")
        << ready << ours + '\x03' + Text("/lib/libV.so") + names << false;
    QTest::newRow("ready, a zero in the file")
        << ready << ours + '\x01' + Text(QByteArray("/lib\0/libV.so", 13)) + names << false;
    QTest::newRow("ready, a zero in a name")
        << ready
        << ours + '\x01' + Text("/lib/libV.so") +
               QByteArray(names).replace("db_read", QByteArray("db\0read", 7))
        << false;
    // A host of another build: nothing after its build is read.
    QTest::newRow("ready, another protocol")
        << ready
        << build(k4::host::kProtocolVersion + 1, k4::host::DescriptionHash()) + '\x01' +
               Text("/lib/libV.so") + names
        << false;
    QTest::newRow("ready, another description")
        << ready
        << build(k4::host::kProtocolVersion, k4::host::DescriptionHash() ^ 1) + '\x01' +
               Text("/lib/libV.so") + names
        << false;
    QTest::newRow("ready of protocol 1") << ready << '\x01' + Text("/lib/libV.so") + names << false;
}

void HostMessagesTest::toolTakesAnswersAsTheHostSendsThem()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, payload);
    QFETCH(bool, taken);

    k4::host::Reader reader = PayloadOf(payload);
    switch (k4::host::Message(kind)) {
    case k4::host::Message::Returned: {
        const k4::EntryInfo &entry = k4::Info(k4::Entry::as_zustand_ex6);
        std::uint8_t state = 0x55;
        void *arguments[] = {&state};
        const k4::host::Offered offered{};
        k4::CallResult result;
        QCOMPARE(k4::host::DecodeReturned(entry, arguments, offered, reader, result), taken);
        // Nothing is written back from an answer that is refused.
        QCOMPARE(state, std::uint8_t(taken ? 7 : 0x55));
        break;
    }
    case k4::host::Message::Overrun: {
        k4::host::Overrun overrun;
        QCOMPARE(k4::host::DecodeOverrun(reader, overrun), taken);
        break;
    }
    default: {
        k4::host::Ready decoded;
        QCOMPARE(k4::host::DecodeReady(reader, decoded), taken);
        break;
    }
    }
}

QTEST_GUILESS_MAIN(HostMessagesTest)
#include "tst_host_messages.moc"
