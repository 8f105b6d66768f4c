#include "dialpad_key_model.h"

#include <array>

namespace olvex {

namespace {

struct Key {
    const char *key;
    const char *letters;
};

// "+" under "0" is a label only: the key still reports "0".
constexpr std::array<Key, 12> keys { {
    { "1", "" },
    { "2", "ABC" },
    { "3", "DEF" },
    { "4", "GHI" },
    { "5", "JKL" },
    { "6", "MNO" },
    { "7", "PQRS" },
    { "8", "TUV" },
    { "9", "WXYZ" },
    { "*", "" },
    { "0", "+" },
    { "#", "" },
} };

} // namespace

int DialpadKeyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(keys.size());
}

QVariant DialpadKeyModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Key &k = keys[size_t(index.row())];
    switch (role) {
    case KeyRole:
        return QString::fromLatin1(k.key);
    case LettersRole:
        return QString::fromLatin1(k.letters);
    default:
        return {};
    }
}

QHash<int, QByteArray> DialpadKeyModel::roleNames() const
{
    return { { KeyRole, "key" }, { LettersRole, "letters" } };
}

} // namespace olvex
