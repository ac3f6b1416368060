/*
 * Turns a result code into text through one table that holds German and English together.
 * ResultText looks the code up and hands out the UTF-8 entry itself, while WriteResultText
 * converts that entry to Windows-1252 and copies it into the caller's buffer. A code missing from
 * the table still yields a readable message built from its number. The table is constant, so calls
 * share no changing state and need no order.
 */
#include "ResultCodes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace velmora {
namespace {

// The text is a string literal, so pointers handed out by ResultText stay valid for the whole run
// and must not be freed.
struct CodeText {
    std::int32_t code;
    const char *text;
};

// Written here in UTF-8 for the reader; the library hands them out in Windows-1252.
constexpr CodeText kTexts[] = {
    {Ok, "kein Fehler / no error"},
    {NoConnection, "keine Verbindung / no connection"},
    {BadConnectionNumber,
     "Verbindungsnummer ungültig (0 bis 63) / invalid connection number (0 to 63)"},
    {ConnectionInUse, "Verbindungsnummer mit anderer Adresse belegt / connection number in use "
                      "with another address"},
    {UnknownAccessPoint, "Zugangspunkt unbekannt / unknown access point"},
    {BadRecordLength, "Länge des Verbindungsdatensatzes falsch (9 erwartet) / wrong length of the "
                      "connection record (9 expected)"},
    {BadAddressKind, "Adressart nicht unterstützt / address kind not supported"},
    {NullPointer, "Zeiger ungültig (Nullzeiger) / invalid pointer (null pointer)"},
    {BadBufferLength, "Pufferlänge ungültig / invalid buffer length"},
    {BufferTooSmall, "Puffer zu klein / buffer too small"},
    {BadRecordSize, "Satzlänge ungültig (28 erwartet) / invalid record size (28 expected)"},
    {BadParameter, "Parameter ungültig / invalid parameter"},
    {BadDataType, "Datentyp ungültig / invalid data type"},
    {BadFieldType, "Bereichskennung ungültig / invalid area code"},
    {StartOutOfRange, "Startadresse außerhalb des Bereichs / start address out of range"},
    {BadAmount, "Anzahl ungültig / invalid amount"},
    {NoDataBlock, "Datenbaustein nicht vorhanden / data block does not exist"},
    {BadBlockType, "Bausteintyp ungültig / invalid block type"},
    {NoBlock, "Baustein nicht vorhanden / block does not exist"},
    {BlockChanged, "Baustein seit dem Start geändert / block changed since start"},
    {MarkerOutOfRange, "Merkerbyte außerhalb des Bereichs / marker byte out of range"},
    {BadBitNumber, "Bitnummer ungültig (0 bis 7) / invalid bit number (0 to 7)"},
    {BadBitValue, "Bitwert ungültig (0 oder 1) / invalid bit value (0 or 1)"},
    {FirmwareNotAvailable,
     "Bestellnummer gelesen, Firmwarestand nicht verfügbar (Erweiterungsbaugruppenträger) / order "
     "number read, firmware version not available (expansion rack)"},
    {UnknownCode, "Fehlercode unbekannt / unknown error code"},
};

// Our texts use ASCII and the Latin-1 letters only, which Windows-1252 holds at the same values.
std::string ToWindows1252(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += char(lead);
        } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
            // Consumes the second byte too, so the pair becomes one character: ü is C3 BC, and (3
            // << 6) | 0x3C gives 0xFC.
            const auto next = static_cast<unsigned char>(utf8[++i]);
            out += char(((lead & 0x03) << 6) | (next & 0x3F));
        } else {
            // Reached once per byte, not per character, so a three-byte sequence would come out as
            // three question marks.
            out += '?';
        }
    }
    return out;
}

} // namespace

const char *ResultText(std::int32_t code)
{
    for (const CodeText &entry : kTexts) {
        if (entry.code == code)
            return entry.text;
    }
    return nullptr;
}

// A null buffer or a length below 1 returns before anything is written; every later path leaves a
// terminated text, even with an error code.
std::int32_t WriteResultText(std::int32_t code, std::int32_t bufferLength, std::uint8_t *buffer)
{
    if (!buffer)
        return NullPointer;
    if (bufferLength <= 0)
        return BadBufferLength; // not even the terminating zero fits
    std::string text;
    const char *known = ResultText(code);
    if (known) {
        text = ToWindows1252(known);
    } else {
        // The longest case takes 93 characters (two 8-digit hex numbers, two 11-character
        // decimals) plus the zero, so 96 bytes suffice; recount when changing the wording.
        char named[96];
        const auto bits = static_cast<std::uint32_t>(code);
        std::snprintf(named, sizeof named,
                      "unbekannter Fehlercode 0x%X (%d) / unknown error code 0x%X (%d)", bits,
                      int(code), bits, int(code));
        text = named;
    }
    // Reserves the terminating zero. Code 0 has 22 characters: 23 bytes return Ok, 22 bytes give
    // 21 characters and BufferTooSmall.
    const std::size_t room = std::size_t(bufferLength) - 1;
    const std::size_t written = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), written);
    buffer[written] = 0;
    // Takes precedence over BufferTooSmall, so a cut message for an unknown code still reports
    // UnknownCode.
    if (!known)
        return UnknownCode;
    return written < text.size() ? BufferTooSmall : Ok;
}

} // namespace velmora
