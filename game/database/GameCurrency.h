#pragma once

#include <cstdint>

namespace zorva {

enum class CurrencyKind : std::int32_t {
    SOFT = 0,
};

// A price or an amount of money. Catalogs read prices from the script
// class "GameCurrency"; the player state holds its money in the same form.
struct GameCurrency {
    std::int64_t amount = 0;
    // A currency nobody built through MakeCurrency carries kind value 1,
    // which is no kind at all: such a price is never affordable.
    CurrencyKind kind = static_cast<CurrencyKind>(1);

    std::int64_t getAmount() const { return amount; }
    CurrencyKind getKind() const { return kind; }

    friend bool operator==(const GameCurrency&, const GameCurrency&) = default;
};

// A negative amount becomes 0; the kind is kept as given.
inline GameCurrency MakeCurrency(std::int64_t amount, CurrencyKind kind) {
    return GameCurrency{amount < 0 ? 0 : amount, kind};
}

} // namespace zorva
