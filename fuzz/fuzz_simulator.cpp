// Calls the simulated controller's entry points with any arguments, against buffers of exactly
// the length offered, so that any write or read beyond them is caught.
#include "FuzzInput.h"
#include "velmora6.h"

#include <vector>

namespace {

// A buffer of the offered length (none when the length is not positive or absurdly large).
std::vector<std::uint8_t> Offered(std::int32_t length)
{
    return std::vector<std::uint8_t>(length > 0 && length <= 70000 ? std::size_t(length) : 0);
}

std::uint8_t *DataOrNull(std::vector<std::uint8_t> &buffer, bool null)
{
    return null || buffer.empty() ? nullptr : buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    while (!input.empty()) {
        const auto entry = input.take<std::uint8_t>();
        const auto a = input.take<std::int16_t>();
        const auto b = input.take<std::int16_t>();
        const auto code = input.take<std::uint8_t>();
        std::int32_t length = input.take<std::int32_t>() % 9000;
        std::int32_t amount = input.take<std::int32_t>();
        const bool null = (input.take<std::uint8_t>() & 7) == 0;
        std::int32_t out = 0, one = 1;
        std::uint8_t byte = 0;
        auto buffer = Offered(length);
        std::uint8_t *bytes = DataOrNull(buffer, null);
        switch (entry % 15) {
        case 0: {
            auto record = input.bytes(9);
            record.resize(9);
            auto name = input.bytes(12);
            name.push_back(0);
            LoadConnection_ex6(a, reinterpret_cast<const char *>(name.data()), b,
                               null ? nullptr : record.data());
            break;
        }
        case 1:
            UnloadConnection_ex6(a);
            break;
        case 2:
            GetErrorMessage_ex6(amount, length, bytes);
            break;
        case 3:
            db_read_ex6(a, code, b, null ? nullptr : &amount, &length, bytes, &out);
            break;
        case 4:
            db_write_ex6(a, code, b, &amount, null ? nullptr : &length, bytes);
            break;
        case 5:
            field_read_ex6(code, a, b, amount, &length, bytes, null ? nullptr : &out);
            break;
        case 6:
            field_write_ex6(code, a, b, amount, &length, bytes);
            break;
        case 7:
            as_info_ex6(length, bytes, null ? nullptr : &out);
            break;
        case 8:
            as_zustand_ex6(null ? nullptr : &byte);
            break;
        case 9:
            db_buch_ex6(length, bytes, null ? nullptr : &out);
            break;
        case 10:
            read_diag_buf_ex6(length, bytes, &out);
            break;
        case 11:
            bst_read_diag_ex6(amount, a, null ? nullptr : &one, &length, bytes, &out);
            break;
        case 12:
            bst_read_stat_ex6(amount, length, bytes, &out);
            break;
        case 13:
            mb_setbit_ex6(a, code, std::uint8_t(b));
            break;
        default:
            mb_bittest_ex6(a, code, null ? nullptr : &byte);
            break;
        }
    }
    return 0;
}
