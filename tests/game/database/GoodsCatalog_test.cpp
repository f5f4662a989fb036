/*
 * Checks how a goods catalog is built from a script array and what it then answers. Each catalog
 * comes from an expression run in the fixture's script VM, whose result is read back as a global.
 * Entries the catalog refuses are reported through a callback into the fixture's reports_, which
 * the last test counts.
 */
#include "game/database/GoodsCatalog.h"

#include <gtest/gtest.h>

#include "GameDataFixture.h"

namespace zorva::testing {
namespace {

constexpr const char* kGoodsHelper = R"(
function item(id, flags) {
    return { id = id, icon_path = "icons/" + id + ".png", type = ItemType.ORE, flags = flags,
             price = zorva.MakeCurrency(10, CurrencyKind.SOFT) };
}
)";

class GoodsCatalogTest : public GameDataFixture {
protected:
    GoodsCatalog build(const std::string& expression) {
        // The helper is defined again and the subject slot overwritten on each call, so one test
        // can build several catalogs in turn.
        run(std::string(kGoodsHelper) + "subject <- " + expression + ";");
        return GoodsCatalog(global("subject"), [this](const std::string& m) { reports_.push_back(m); });
    }

    static std::vector<std::string> ids(const std::vector<const ShopItemInfo*>& items) {
        std::vector<std::string> out;
        for (const ShopItemInfo* item : items) out.push_back(item->idText);
        return out;
    }
};

TEST_F(GoodsCatalogTest, ShopListsBuyableItemsInScriptOrder) {
    using List = std::vector<std::string>;
    struct Case {
        const char* goods;
        List shop;
    };
    // Bit 4 of the flags decides: 12 is 8 + 4 and is listed, while 0, 1 and 8 are not.
    const Case cases[] = {
        {"[item(\"a\", 4), item(\"b\", 0), item(\"c\", 4)]", List{"a", "c"}},
        {"[item(\"c\", 4), item(\"b\", 0), item(\"a\", 4)]", List{"c", "a"}},
        // Buyable and not sellable is still buyable.
        {"[item(\"b\", 1), item(\"a\", 12), item(\"c\", 8)]", List{"a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(build(c.goods).getShopItems()), c.shop) << c.goods;
    }
}

TEST_F(GoodsCatalogTest, ALaterEntryWithTheSameIdReplacesTheEarlierOne) {
    // Positions are 0, 1 and 2. The second "a" takes over the whole entry: its order becomes 2 and
    // its flags 0, which also drops it from the shop.
    const GoodsCatalog catalog = build(R"([item("a", 4), item("b", 4), item("a", 0)])");
    EXPECT_EQ(catalog.size(), 2u);
    const ShopItemInfo* a = catalog.find(grelt::Id("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->flags, 0);
    EXPECT_EQ(a->catalogOrder, 2);
    EXPECT_EQ(ids(catalog.getShopItems()), std::vector<std::string>{"b"});
}

TEST_F(GoodsCatalogTest, ReadsEveryField) {
    const GoodsCatalog catalog = build(R"([{ id = "gun", icon_path = "data/gui/icons/gun.png",
        type = ItemType.SECONDARY_WEAPON, flags = ItemFlag.EQUIPPABLE | ItemFlag.CAN_BUY_IN_SHOP,
        price = zorva.MakeCurrency(4000, CurrencyKind.SOFT) }])");
    const ShopItemInfo* gun = catalog.find(grelt::Id("gun"));
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->id, grelt::Id("gun"));
    EXPECT_EQ(gun->type, ItemType::SECONDARY_WEAPON);
    EXPECT_EQ(gun->flags, 6);
    EXPECT_EQ(gun->price, (GameCurrency{4000, CurrencyKind::SOFT}));
    EXPECT_EQ(catalog.find(grelt::Id("nothing")), nullptr);
}

TEST_F(GoodsCatalogTest, IconsUseTheLowQualityTextureCutAtTheFirstDot) {
    struct Case {
        const char* icon;
        const char* texture;
    };
    // The first dot of the whole path counts, not that of the file name: "icons.hd/ore.png" keeps
    // only "icons". An empty path gets no suffix.
    const Case cases[] = {
        {"data/gui/icons/ore_1.png", "data/gui/icons/ore_1_lq.texture"},
        {"icons/ore", "icons/ore_lq.texture"},
        {"icons.hd/ore.png", "icons_lq.texture"},
        {"", ""},
    };
    for (const Case& c : cases) {
        ShopItemInfo item;
        item.iconPath = c.icon;
        EXPECT_EQ(item.getIconTexturePath(), c.texture) << c.icon;
    }
}

TEST_F(GoodsCatalogTest, NamesAndDescriptionsComeFromTheLanguageTable) {
    const GoodsCatalog catalog = build(R"([item("ore_a", 0), item("ore_b", 0)])");
    const ShopItemInfo& a = *catalog.find(grelt::Id("ore_a"));
    // Without a GUI there is no language table to ask.
    EXPECT_EQ(a.getName(), "<TRANSLATE!>");
    // Texts are looked up at each call, not stored when the catalog is built: the same item gives
    // the marker before this line and its name after it.
    loadLanguage("ore_a: \"Iron ore\"\nore_a_descr: \"Common ore\"\nore_b: \"Crystal\"\n");
    EXPECT_EQ(a.getName(), "Iron ore");
    EXPECT_EQ(a.getDescription(), "Common ore");
    EXPECT_EQ(catalog.find(grelt::Id("ore_b"))->getDescription(), "<TRANSLATE!>");
}

TEST_F(GoodsCatalogTest, EntriesThatCannotBeReadAreSkippedAndReportedButStillCount) {
    const GoodsCatalog catalog = build(R"([item("a", 4), { id = "cheap", icon_path = "", type = 2, flags = 4, price = 10 },
                                          { id = "lost" }, "text", item("c", 4)])");
    EXPECT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog.find(grelt::Id("cheap")), nullptr);
    // Positions count refused entries too: "a" is 0, the three refused ones are 1 to 3, so "c" is
    // 4.
    EXPECT_EQ(catalog.find(grelt::Id("c"))->catalogOrder, 4);
    EXPECT_EQ(reports_.size(), 3u);
}

} // namespace
} // namespace zorva::testing
