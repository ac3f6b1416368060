#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

namespace k4 {

// The names that a combo box offers, in its order, each with the code that the library receives
// and what else belongs to it. A Row has `name` (UTF-16) and `code`; names are compared exactly.
template <typename Row> class CodeTable {
public:
    using Code = decltype(Row::code);

    constexpr explicit CodeTable(std::span<const Row> rows)
        : m_rows(rows)
    {
    }

    QStringList names() const
    {
        QStringList names;
        for (const Row &row : m_rows)
            names << QString::fromUtf16(row.name);
        return names;
    }

    // The row of exactly this name, null for any other text.
    const Row *named(QStringView text) const
    {
        for (const Row &row : m_rows) {
            if (text == QStringView(row.name))
                return &row;
        }
        return nullptr;
    }

    // The row of this code, null for any other code.
    const Row *coded(Code code) const
    {
        for (const Row &row : m_rows) {
            if (row.code == code)
                return &row;
        }
        return nullptr;
    }

private:
    std::span<const Row> m_rows;
};

} // namespace k4
