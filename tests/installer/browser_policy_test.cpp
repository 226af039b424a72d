/*
 * Tests the browser policy writer against in-memory fakes of the registry and the record store.
 * PoliciesFor turns parsed origins into list policies for Chrome, Edge and Firefox. PlanAdditions
 * and PlanRemoval compute numbered value changes, and FormatRecord and ParseRecord carry the
 * record of what was written. Apply and RemoveRecorded run the whole flow through IPolicyRegistry
 * and IRecordStore. FakeRegistry keeps each key's values in write order and can fail SetString
 * from a chosen call on, or refuse to delete named values, so the tests can check rollback and
 * what stays recorded.
 */
#include "installer/policy/browser_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qex::policy {
namespace {

// Full list-key paths the tests compare against, each a browser key, a backslash, then the
// policy's subkey name.
const std::string kChromeLoopback = std::string(kChromeKey) + "\\" + kLoopbackAllowed;
const std::string kChromeLocal = std::string(kChromeKey) + "\\" + kLocalNetworkAllowed;
const std::string kChromeOverrides = std::string(kChromeKey) + "\\" + kAddressSpaceOverrides;
const std::string kEdgeLoopback = std::string(kEdgeKey) + "\\" + kLoopbackAllowed;
const std::string kEdgeOverrides = std::string(kEdgeKey) + "\\" + kAddressSpaceOverrides;
// Firefox's list key is used as it stands, with no browser prefix.
const std::string kFirefox = kFirefoxSkipDomainsKey;

// HKLM as a map of keys to their values in the order they were written
// (the order Windows enumerates them in).
class FakeRegistry : public IPolicyRegistry {
public:
    // Only kPoliciesRoot exists at the start, so tests can check that everything Apply created is
    // gone by comparing against this one-element set.
    std::set<std::string> keys{kPoliciesRoot};
    // A key with no values has no entry here, because DeleteValue erases emptied lists;
    // values.empty() therefore means no values anywhere.
    std::map<std::string, std::vector<RegValue>> values;
    // At -1 nothing fails. At n > 0 the first n calls succeed and, once the count reaches 0, that
    // call and every later one fail.
    int setCallsUntilFailure = -1;  // the SetString call that fails (0: the first)
    std::set<std::string> undeletable;  // value names DeleteValue refuses

    bool KeyExists(const std::string& key) override { return keys.count(key) != 0; }
    bool CreateKey(const std::string& key) override {
        keys.insert(key);
        return true;
    }
    // A missing key reads as an empty list and still succeeds.
    bool ReadValues(const std::string& key, std::vector<RegValue>* out) override {
        const auto it = values.find(key);
        *out = it == values.end() ? std::vector<RegValue>() : it->second;
        return true;
    }
    // The failure check comes before the decrement, so a failing call stores nothing. The EXPECT
    // makes a write into a key not yet created fail the test.
    bool SetString(const std::string& key, const std::string& name, const std::string& data) override {
        if (setCallsUntilFailure == 0) return false;
        if (setCallsUntilFailure > 0) --setCallsUntilFailure;
        EXPECT_TRUE(keys.count(key)) << "value written into a missing key " << key;
        Store(key, {name, data, true});
        return true;
    }
    // Refusal goes by value name alone, so one name in undeletable blocks that name in every key.
    bool DeleteValue(const std::string& key, const std::string& name) override {
        if (undeletable.count(name)) return false;
        auto& list = values[key];
        list.erase(std::remove_if(list.begin(), list.end(), [&](const RegValue& v) { return v.name == name; }),
                   list.end());
        if (list.empty()) values.erase(key);
        return true;
    }
    // The moved value is appended, so it ends up last in enumeration order. The EXPECT fails the
    // test if renames are ordered so a target name is still in use.
    bool RenameValue(const std::string& key, const std::string& from, const std::string& to) override {
        RegValue moved;
        for (const RegValue& v : values[key]) {
            EXPECT_NE(v.name, to) << "rename onto a taken name";
            if (v.name == from) moved = v;
        }
        DeleteValue(key, from);
        moved.name = to;
        values[key].push_back(moved);
        return true;
    }
    // Returns true even when the key stays. A key stays while it holds values or has any subkey.
    // The key.size()+1 compare includes the backslash, so a sibling such as "...\\ChromeX" does
    // not keep "...\\Chrome".
    bool DeleteKeyIfEmpty(const std::string& key) override {
        if (values.count(key)) return true;
        for (const std::string& k : keys)
            if (k.size() > key.size() && k.compare(0, key.size() + 1, key + "\\") == 0) return true;
        keys.erase(key);
        return true;
    }

    // What an administrator set before: the value and the keys down to it.
    void Put(const std::string& key, const RegValue& v) {
        // Walks up one backslash segment at a time, adding each ancestor until it reaches
        // kPoliciesRoot, so key must lie under that root.
        for (std::string path = key; path != kPoliciesRoot; path.resize(path.rfind('\\'))) keys.insert(path);
        Store(key, v);
    }
    // A value with an existing name is replaced in place and keeps its position; a new name is
    // appended.
    void Store(const std::string& key, const RegValue& v) {
        auto& list = values[key];
        for (RegValue& old : list)
            if (old.name == v.name) {
                old = v;
                return;
            }
        list.push_back(v);
    }
    // name=data of a key, sorted by name, for comparisons.
    std::map<std::string, std::string> List(const std::string& key) const {
        std::map<std::string, std::string> out;
        const auto it = values.find(key);
        if (it != values.end())
            for (const RegValue& v : it->second) out[v.name] = v.data;
        return out;
    }
};

// Load reports false with empty text when nothing is saved. failSave makes Save fail and leaves
// the stored state as it was.
class FakeStore : public IRecordStore {
public:
    bool exists = false;
    std::string text;
    bool failSave = false;

    bool Load(std::string* out) override {
        *out = exists ? text : std::string();
        return exists;
    }
    bool Save(const std::string& t) override {
        if (failSave) return false;
        exists = true;
        text = t;
        return true;
    }
    bool Delete() override {
        exists = false;
        text.clear();
        return true;
    }
};

std::vector<Origin> Origins(const std::string& setting) { return OriginGate::FromSetting(setting).origins(); }

using Map = std::map<std::string, std::string>;

// The five tokens collapse to three pages. Case and the default :443 fold into one https origin,
// and "not-an-origin" is dropped. Chrome and Edge each get three lists: the fixed address-space
// override, plus loopback and local-network lists of the pages. Firefox comes last with bare
// hosts, and seal.example.cn appears once although two origins share it. That makes 3+3+1 = 7.
TEST(BrowserPolicyValues, ListedOriginsGoToChromeAndEdgeAsOriginsAndToFirefoxAsHosts) {
    const std::vector<ListPolicy> lists =
        PoliciesFor(Origins("HTTPS://Seal.Example.cn https://seal.example.cn:443 http://seal.example.cn:8080 "
                            "http://[::1]:9000 not-an-origin"));
    ASSERT_EQ(lists.size(), 7u);
    const std::vector<std::string> pages{"https://seal.example.cn", "http://seal.example.cn:8080", "http://[::1]:9000"};
    for (const char* browser : {kChromeKey, kEdgeKey}) {
        const std::string root = browser;
        int seen = 0;
        for (const ListPolicy& l : lists) {
            if (l.key == root + "\\" + kAddressSpaceOverrides) {
                EXPECT_EQ(l.entries, std::vector<std::string>{"127.0.0.1:10102=public"});
                ++seen;
            } else if (l.key == root + "\\" + kLoopbackAllowed || l.key == root + "\\" + kLocalNetworkAllowed) {
                EXPECT_EQ(l.entries, pages) << l.key;
                ++seen;
            }
        }
        EXPECT_EQ(seen, 3) << browser;
    }
    EXPECT_EQ(lists.back().key, kFirefox);
    EXPECT_EQ(lists.back().entries, (std::vector<std::string>{"seal.example.cn", "::1"}));

    // No origins gives no policies at all, not empty lists.
    EXPECT_TRUE(PoliciesFor({}).empty());
}

// Worked numbers: the highest plain list number among 2, 1, 7 is 7, so additions are numbered 8
// and 9. "010" and "note" don't count as numbers. seal.example.cn is skipped because "1" holds it
// in another case. b.example is still added because "3" is not a string.
TEST(BrowserPolicyValues, AdditionsFollowTheHighestNumberAndSkipEntriesAlreadyThere) {
    const std::vector<RegValue> existing{
        {"2", "https://admin.example", true},
        {"1", "HTTPS://SEAL.EXAMPLE.CN", true},  // the administrator's spelling of ours
        {"7", "x", true},
        {"010", "y", true},          // not a list number
        {"note", "z", true},
        {"3", "https://b.example", false},  // not a string: never equal to ours
    };
    const std::vector<RegValue> added =
        PlanAdditions(existing, {"https://seal.example.cn", "https://b.example", "https://c.example"});
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].name, "8");
    EXPECT_EQ(added[0].data, "https://b.example");
    EXPECT_EQ(added[1].name, "9");
    EXPECT_EQ(added[1].data, "https://c.example");

    // With no existing values, numbering starts at 1.
    const std::vector<RegValue> fresh = PlanAdditions({}, {"a", "b"});
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[0].name, "1");
    EXPECT_EQ(fresh[1].name, "2");
}

// Only 2 and 4 match ours by both name and data, so only they are deleted. 5 was changed and 9 is
// absent, so both are left alone. The survivors 1, 3, 5, 6 are renumbered densely in ascending
// order. Each target is free when its rename runs: 2 and 4 were deleted, and 3 was vacated by the
// rename before it.
TEST(BrowserPolicyValues, RemovalTakesOnlyUnchangedValuesOfOursAndClosesTheHolesItMakes) {
    // 1 admin, 2 ours, 3 admin, 4 ours, 5 ours but changed since, 6 admin.
    const std::vector<RegValue> existing{{"1", "a1", true}, {"2", "o2", true}, {"3", "a3", true},
                                         {"4", "o4", true}, {"5", "changed", true}, {"6", "a6", true}};
    const std::vector<RegValue> ours{{"2", "o2", true}, {"4", "o4", true}, {"5", "o5", true}, {"9", "o9", true}};
    const RemovalPlan plan = PlanRemoval(existing, ours);
    EXPECT_EQ(plan.deletions, (std::vector<std::string>{"2", "4"}));
    ASSERT_EQ(plan.renames.size(), 3u);
    EXPECT_EQ(plan.renames[0].from + ">" + plan.renames[0].to, "3>2");
    EXPECT_EQ(plan.renames[1].from + ">" + plan.renames[1].to, "5>3");
    EXPECT_EQ(plan.renames[2].from + ">" + plan.renames[2].to, "6>4");

    // Ours at the end: nothing of the administrator's moves.
    const RemovalPlan tail = PlanRemoval({{"1", "a1", true}, {"2", "o2", true}}, {{"2", "o2", true}});
    EXPECT_EQ(tail.deletions, std::vector<std::string>{"2"});
    EXPECT_TRUE(tail.renames.empty());
}

// Values keep their order and all three fields through the round trip.
TEST(BrowserPolicyRecord, RoundTripsAndRejectsWhatIsNotARecord) {
    Record r;
    r.createdKeys = {"SOFTWARE\\Policies\\Google", "SOFTWARE\\Policies\\Google\\Chrome"};
    r.values = {{kChromeLoopback, {"3", "https://seal.example.cn", true}}, {kFirefox, {"1", "seal.example.cn", true}}};
    Record back;
    ASSERT_TRUE(ParseRecord(FormatRecord(r), &back));
    EXPECT_EQ(back.createdKeys, r.createdKeys);
    ASSERT_EQ(back.values.size(), 2u);
    EXPECT_EQ(back.values[0].key, kChromeLoopback);
    EXPECT_EQ(back.values[0].value.name, "3");
    EXPECT_EQ(back.values[1].value.data, "seal.example.cn");

    // Rejected: empty text, a missing header line, a value line with too few tab-separated fields,
    // and an unknown line kind.
    for (const char* bad : {"", "garbage\r\n", "QEXPolicy record 1\r\nvalue\tonly-two\r\n",
                            "QEXPolicy record 1\r\nother\tx\r\n"}) {
        Record out;
        EXPECT_FALSE(ParseRecord(bad, &out)) << bad;
    }
}

TEST(BrowserPolicyApply, FreshMachineGetsEveryValueAndRemoveLeavesItAsItWas) {
    FakeRegistry reg;
    FakeStore store;
    const Outcome applied = Apply(reg, store, "https://seal.example.cn, http://10.1.2.3:8080");
    ASSERT_TRUE(applied.ok);
    EXPECT_EQ(reg.List(kChromeOverrides), (Map{{"1", "127.0.0.1:10102=public"}}));
    EXPECT_EQ(reg.List(kEdgeOverrides), (Map{{"1", "127.0.0.1:10102=public"}}));
    const Map pages{{"1", "https://seal.example.cn"}, {"2", "http://10.1.2.3:8080"}};
    EXPECT_EQ(reg.List(kChromeLoopback), pages);
    EXPECT_EQ(reg.List(kChromeLocal), pages);
    EXPECT_EQ(reg.List(kEdgeLoopback), pages);
    EXPECT_EQ(reg.List(kFirefox), (Map{{"1", "seal.example.cn"}, {"2", "10.1.2.3"}}));
    EXPECT_TRUE(store.exists);

    const Outcome removed = RemoveRecorded(reg, store);
    ASSERT_TRUE(removed.ok);
    EXPECT_TRUE(reg.values.empty());
    EXPECT_EQ(reg.keys, std::set<std::string>{kPoliciesRoot}) << "keys we created were left behind";
    EXPECT_FALSE(store.exists);

    // A second remove finds nothing to do.
    EXPECT_TRUE(RemoveRecorded(reg, store).ok);
}

// Each setting yields no valid origin: empty, separators only, or tokens without a scheme. Apply
// then undoes the previous run's values, keys and record, and reports success.
TEST(BrowserPolicyApply, NoListOrNoValidOriginWritesNothingAndTakesOutWhatWasThere) {
    for (const char* setting : {"", " , ", "seal.example.cn ftp//x"}) {
        FakeRegistry reg;
        FakeStore store;
        ASSERT_TRUE(Apply(reg, store, "https://seal.example.cn").ok);
        const Outcome o = Apply(reg, store, setting);
        EXPECT_TRUE(o.ok) << setting;
        EXPECT_TRUE(reg.values.empty()) << setting;
        EXPECT_EQ(reg.keys, std::set<std::string>{kPoliciesRoot}) << setting;
        EXPECT_FALSE(store.exists) << setting;
    }
}

// Put also creates the keys down to the administrator's value. With 4, the fifth SetString and all
// after it fail partway through. The run must delete its own values and the Edge key it made, keep
// the administrator's "1", and save no record.
TEST(BrowserPolicyApply, AFailedWriteTakesBackWhatThisRunWroteAndReportsFailure) {
    FakeRegistry reg;
    reg.Put(kChromeLoopback, {"1", "https://admin.example", true});
    const auto before = reg.values;
    FakeStore store;
    reg.setCallsUntilFailure = 4;
    const Outcome o = Apply(reg, store, "https://seal.example.cn");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(reg.values.size(), before.size());
    EXPECT_EQ(reg.List(kChromeLoopback), (Map{{"1", "https://admin.example"}}));
    EXPECT_FALSE(reg.KeyExists(kEdgeKey));
    EXPECT_FALSE(store.exists);

    // Without a record to keep, nothing is written at all.
    FakeRegistry reg2;
    // The store refuses every save here, and the check is only that no value remains afterwards.
    FakeStore full;
    full.failSave = true;
    EXPECT_FALSE(Apply(reg2, full, "https://seal.example.cn").ok);
    EXPECT_TRUE(reg2.values.empty());
}

// One origin gives one "1" value in each of the seven lists. The second Apply first has to remove
// those, but every "1" is refused. So it fails before writing the new origin and keeps the full
// old record for a later remove.
TEST(BrowserPolicyRemove, WhatCannotBeRemovedStaysRecordedAndBlocksANewApply) {
    FakeRegistry reg;
    FakeStore store;
    ASSERT_TRUE(Apply(reg, store, "https://seal.example.cn").ok);
    reg.undeletable = {"1"};
    const Outcome o = Apply(reg, store, "https://new.example");
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(store.exists);
    Record left;
    ASSERT_TRUE(ParseRecord(store.text, &left));
    EXPECT_EQ(left.values.size(), 7u);  // every "1" of ours, none of the new list
    EXPECT_EQ(reg.List(kChromeLoopback), (Map{{"1", "https://seal.example.cn"}}));

    reg.undeletable.clear();
    ASSERT_TRUE(RemoveRecorded(reg, store).ok);
    EXPECT_TRUE(reg.values.empty());
    EXPECT_FALSE(store.exists);
}

// An unreadable record makes both calls fail, and the registry and the stored text are left
// exactly as they were.
TEST(BrowserPolicyRemove, ADamagedRecordRemovesNothing) {
    FakeRegistry reg;
    reg.Put(kChromeLoopback, {"1", "https://seal.example.cn", true});
    FakeStore store;
    store.exists = true;
    store.text = "not a record";
    EXPECT_FALSE(RemoveRecorded(reg, store).ok);
    EXPECT_FALSE(Apply(reg, store, "https://x.example").ok);
    EXPECT_EQ(reg.List(kChromeLoopback), (Map{{"1", "https://seal.example.cn"}}));
    EXPECT_TRUE(store.exists);
}

}  // namespace
}  // namespace qex::policy
