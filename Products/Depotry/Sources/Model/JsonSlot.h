#pragma once

#include <QJsonArray>
#include <QJsonValue>

#include <vector>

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

// Every element of the array loaded as a T, in order; false at the first
// element that is no object or that T refuses.
template <typename T>
bool LoadObjects(const QJsonArray& array, std::vector<T>& loaded)
{
    loaded.reserve(static_cast<size_t>(array.size()));
    for (const QJsonValue& element : array) {
        T item;
        if (!element.isObject() || !item.load(element.toObject())) {
            return false;
        }
        loaded.push_back(std::move(item));
    }
    return true;
}

} // namespace Depotry
