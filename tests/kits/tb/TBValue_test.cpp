/*
 * Checks the toolkit's small value types: ids hashed from text, strings, typed objects, variant
 * values, colours and rectangles. The tests share no state and run without a fixture, so nothing
 * has to be set up before them. Payload reports its own destruction through a caller's flag, which
 * lets the ownership test see when a TBValue lets its object go.
 */
#include "tb/TBValue.h"

#include <gtest/gtest.h>

#include "tb/TBColor.h"
#include "tb/TBGeometry.h"
#include "tb/TBID.h"
#include "tb/TBStr.h"

using namespace tb;

namespace {

TEST(TBID, MatchesEngineIdHash) {
    // Empty text hashes to a nonzero start value, while a default or null id is 0, so the two stay
    // distinguishable.
    EXPECT_EQ(TBID("").id, 0x811C9DC5u);
    EXPECT_EQ(TBID("abc").id, 0x1A47E90Bu);
    // Bytes above 0x7F are sign-extended before the xor.
    EXPECT_EQ(TBID("\xC3\xA9").id, 0x3CFA68C1u);
    EXPECT_EQ(TBID().id, 0u);
    EXPECT_EQ(TBID(static_cast<const char*>(nullptr)).id, 0u);
    EXPECT_EQ(TBID(std::string("abc")), TBID("abc"));
    EXPECT_EQ(TBID(0x1A47E90Bu), TBID("abc"));
}

TEST(TBStr, FormatsAndNeverGivesNull) {
    TBStr s;
    EXPECT_STREQ(s.CStr(), "");
    s.SetFormatted("%s-%d", "lvl", 7);
    EXPECT_STREQ(s, "lvl-7");
    // 2.25 lies exactly halfway between 2.2 and 2.3, so either rounding is accepted.
    EXPECT_TRUE(TBStr::Format("%05.1f", 2.25).Equals("002.2") || TBStr::Format("%05.1f", 2.25).Equals("002.3"));
    TBStr n(static_cast<const char*>(nullptr));
    EXPECT_TRUE(n.IsEmpty());
}

class Payload : public TBTypedObject {
public:
    TBOBJECT_SUBCLASS(Payload, TBTypedObject);
    explicit Payload(bool* flag) : flag_(flag) {}
    // The flag is borrowed and must outlive the object, because the destructor writes through it.
    ~Payload() override { *flag_ = true; }
    bool* flag_;
};

class SubPayload : public Payload {
public:
    TBOBJECT_SUBCLASS(SubPayload, Payload);
    using Payload::Payload;
};

TEST(TBTypedObject, TypeTestsFollowBases) {
    bool deleted = false;
    SubPayload p(&deleted);
    TBTypedObject* o = &p;
    EXPECT_TRUE(o->IsOfType<Payload>());
    EXPECT_TRUE(o->IsOfType<SubPayload>());
    EXPECT_TRUE(o->IsOfType<TBTypedObject>());
    EXPECT_STREQ(o->GetClassName(), "SubPayload");
    bool other = false;
    Payload base(&other);
    EXPECT_EQ(TBSafeCast<SubPayload>(static_cast<TBTypedObject*>(&base)), nullptr);
    EXPECT_EQ(TBSafeCast<SubPayload>(static_cast<TBTypedObject*>(nullptr)), nullptr);
}

TEST(TBValue, ConvertsBetweenTypes) {
    TBValue v;
    v.SetFromStringAuto("42");
    EXPECT_TRUE(v.IsInt());
    EXPECT_FLOAT_EQ(v.GetFloat(), 42.f);
    EXPECT_STREQ(v.GetString(), "42");
    v.SetFromStringAuto("2.5");
    EXPECT_TRUE(v.IsFloat());
    EXPECT_EQ(v.GetInt(), 2);
    v.SetFromStringAuto("2.5x");
    EXPECT_TRUE(v.IsString());
    v.SetFloat(1e20f);
    EXPECT_EQ(v.GetInt(), INT32_MAX);
    v.SetFloat(-1e20f);
    EXPECT_EQ(v.GetInt(), INT32_MIN);
    for (const char* text : {"nan", "inf", "-inf", "1e999"}) {
        v.SetString(text);
        EXPECT_EQ(v.GetFloat(), 0.0f) << text;
    }
    v.SetString(v.GetString());  // self-assignment from its own text
    EXPECT_TRUE(v.IsString());
}

TEST(TBValue, OwnsItsObject) {
    bool deleted = false;
    {
        TBValue v;
        v.SetObject(new Payload(&deleted));
        EXPECT_NE(TBSafeCast<Payload>(v.GetObject()), nullptr);
        // Copying a value that holds an object gives a null value, so the object keeps a single
        // owner and is deleted once.
        TBValue copy(v);
        EXPECT_TRUE(copy.IsNull());
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

TEST(TBColor, ParsesHexForms) {
    TBColor c;
    EXPECT_TRUE(c.SetFromString("#d5a060"));
    EXPECT_EQ(c, TBColor(0xd5, 0xa0, 0x60, 255));
    // Each short digit is doubled and the fourth is alpha: f becomes 255 and 8 becomes 0x88.
    EXPECT_TRUE(c.SetFromString("#f008"));
    EXPECT_EQ(c, TBColor(255, 0, 0, 0x88));
    EXPECT_FALSE(c.SetFromString("d5a060"));
    EXPECT_FALSE(c.SetFromString("#12345"));
    EXPECT_FALSE(c.SetFromString("#gg0000"));
    EXPECT_EQ(c, TBColor(255, 0, 0, 0x88));
}

TEST(TBRect, Geometry) {
    TBRect a(0, 0, 10, 10), b(5, 5, 10, 10);
    EXPECT_TRUE(a.Intersects(b));
    EXPECT_EQ(a.Clip(b), TBRect(5, 5, 5, 5));
    EXPECT_EQ(a.Union(b), TBRect(0, 0, 15, 15));
    // The size stays 20x20: x rises from -5 to 0, and y drops from 90 to 80 so that the bottom
    // edge meets 100.
    EXPECT_EQ(TBRect(-5, 90, 20, 20).MoveIn(TBRect(0, 0, 100, 100)), TBRect(0, 80, 20, 20));
    EXPECT_FALSE(a.Intersects(TBRect(10, 0, 5, 5)));
}

}  // namespace
