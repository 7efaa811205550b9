#ifndef JAROKONV_ROW_TABLE_H
#define JAROKONV_ROW_TABLE_H

#include <cstddef>

// The row of a table whose `field` is `key`: each outcome-like value is worded from one row of its table
// (its text, its --json name, what it counts as). A value without a row of its own gets the last row, the
// table's most general one.
template <typename Row, std::size_t Count, typename Key>
const Row& RowWith(const Row (&rows)[Count], Key Row::*field, Key key)
{
    for (const Row& row : rows) {
        if (row.*field == key)
            return row;
    }
    return rows[Count - 1];
}

#endif
