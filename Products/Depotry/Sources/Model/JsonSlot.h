#pragma once

#include <QJsonValue>

namespace Depotry {

// A listing's slot number: a JSON number that is a whole 32-bit integer
// between 0 and the bound. Fractions and out-of-range values fail.
inline bool ReadSlot(const QJsonValue& value, unsigned bound, int& slot)
{
    if (!value.isDouble()) {
        return false;
    }
    const double number = value.toDouble();
    // Checked first: converting a double outside int's range is undefined.
    if (!(number > -2147483649.0 && number < 2147483648.0)) {
        return false;
    }
    const int whole = static_cast<int>(number);
    if (static_cast<unsigned>(whole) > bound || static_cast<double>(whole) != number) {
        return false;
    }
    slot = whole;
    return true;
}

} // namespace Depotry
