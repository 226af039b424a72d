/*
 * Works out the browser list policies for the listed origins, writes them, and takes them out
 * again exactly. Apply first runs RemoveRecorded, which parses the record file, deletes the
 * recorded values that still hold their name and data (PlanRemoval), renumbers others' later
 * entries to close the holes, and deletes the created keys children first. Only when that succeeds
 * does it build the policies (PoliciesFor), create the missing keys and add values after the
 * highest number (PlanAdditions). The record is saved before every registry write, and any failure
 * rolls this run back through the same removal path.
 */
#include "installer/policy/browser_policy.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>

#include "installer/policy/policy_texts.h"

namespace qex::policy {
namespace {

// List numbers beyond this are not ours to make sense of.
constexpr std::size_t kMaxIndexDigits = 9;
// Must be the first non-empty line of a record; ParseRecord refuses any text without it.
constexpr char kRecordHeader[] = "QEXPolicy record 1";

// ASCII-only folding: bytes outside A to Z, those of code page 936 or UTF-8 text among them,
// compare exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Browsers compare schemes and host names without regard to case, so an
// entry an administrator wrote in capitals is already ours.
bool SameEntry(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The first spelling of an entry is kept; later ones differing only in case are dropped.
void AddOnce(std::vector<std::string>* list, const std::string& entry) {
    for (const std::string& e : *list)
        if (SameEntry(e, entry)) return;
    list->push_back(entry);
}

std::string Hklm(const std::string& key) { return "HKLM\\" + key; }
std::string ValuePath(const std::string& key, const std::string& name) { return Hklm(key) + "\\" + name; }

// Firefox matches a page's host as its URL gives it: an IPv6 address
// without the brackets.
std::string FirefoxHost(const Origin& o) {
    // Requiring more than two characters leaves a bare "[]" as it is; "[::1]" becomes "::1".
    if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']') return o.host.substr(1, o.host.size() - 2);
    return o.host;
}

// The keys from below HKLM\SOFTWARE\Policies down to `key`, parents first.
std::vector<std::string> KeyChain(const std::string& key) {
    std::vector<std::string> chain;
    const std::string root = std::string(kPoliciesRoot) + "\\";
    if (key.compare(0, root.size(), root) != 0) return {key};
    // E.g. SOFTWARE\Policies\Google\Chrome\X gives ...\Google, ...\Google\Chrome and ...\Chrome\X.
    // SOFTWARE\Policies itself is never in the chain, so Apply never creates or records it; a key
    // outside the root is returned alone.
    std::size_t pos = root.size();
    for (;;) {
        const std::size_t sep = key.find('\\', pos);
        chain.push_back(key.substr(0, sep));
        if (sep == std::string::npos) break;
        pos = sep + 1;
    }
    return chain;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', pos);
        // N tabs always give N+1 parts, empty ones included, so ParseRecord may read parts[0]
        // without a size check.
        parts.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        if (tab == std::string::npos) break;
        pos = tab + 1;
    }
    return parts;
}

// Takes the recorded values and created keys out; returns what could not be
// taken out (and must stay recorded).
Record RemoveValues(IPolicyRegistry& registry, const Record& record, Outcome* outcome) {
    Record left;
    std::vector<std::string> keys;
    // Groups the recorded values by key; `keys` keeps the order in which keys first appear, which
    // the map would lose.
    std::map<std::string, std::vector<RegValue>> ours;
    for (const Record::Value& v : record.values) {
        if (ours.find(v.key) == ours.end()) keys.push_back(v.key);
        ours[v.key].push_back(v.value);
    }
    for (const std::string& key : keys) {
        std::vector<RegValue> existing;
        // An unreadable key keeps all its recorded values in what is left, so a later remove tries
        // them again.
        if (!registry.ReadValues(key, &existing)) {
            outcome->ok = false;
            outcome->lines.push_back(std::string(text::kReadFailed) + Hklm(key));
            for (const RegValue& v : ours[key]) left.values.push_back({key, v});
            continue;
        }
        const RemovalPlan plan = PlanRemoval(existing, ours[key]);
        // Ours that were changed or removed by someone else are theirs now.
        for (const RegValue& v : ours[key]) {
            // A recorded value not planned for deletion but still present under its name holds
            // other data or type now: it is reported and left in place. One that is gone
            // altogether is dropped without a line.
            const bool gone = std::find(plan.deletions.begin(), plan.deletions.end(), v.name) == plan.deletions.end();
            const bool there = std::any_of(existing.begin(), existing.end(),
                                           [&](const RegValue& e) { return e.name == v.name; });
            if (gone && there) outcome->lines.push_back(std::string(text::kNotOursAnyMore) + ValuePath(key, v.name));
        }
        bool deleted = true;
        for (const std::string& name : plan.deletions) {
            // Every planned deletion matched a recorded value in ours[key] by name and data, so
            // `it` finds it, for the log line and for what is left.
            const auto it = std::find_if(ours[key].begin(), ours[key].end(),
                                         [&](const RegValue& v) { return v.name == name; });
            if (registry.DeleteValue(key, name)) {
                outcome->lines.push_back(std::string(text::kRemoved) + ValuePath(key, name) + " = " + it->data);
            } else {
                deleted = false;
                outcome->ok = false;
                outcome->lines.push_back(std::string(text::kRemoveFailed) + ValuePath(key, name));
                left.values.push_back({key, *it});
            }
        }
        // Closing holes only makes sense when every one of ours is gone.
        if (!deleted) continue;
        // The renames assume each planned deletion freed its name, which is why a failed deletion
        // skips them. A failed rename is reported but not kept in what is left.
        for (const Rename& r : plan.renames) {
            if (registry.RenameValue(key, r.from, r.to)) {
                outcome->lines.push_back(std::string(text::kRenumbered) + ValuePath(key, r.from) + " -> " + r.to);
            } else {
                outcome->ok = false;
                outcome->lines.push_back(std::string(text::kRenumberFailed) + ValuePath(key, r.from));
            }
        }
    }
    // Children before their parents.
    for (auto it = record.createdKeys.rbegin(); it != record.createdKeys.rend(); ++it) {
        // Walks createdKeys backwards, which lists parents first. A key that stays is inserted at
        // the front, so what is left also lists parents first.
        if (!registry.DeleteKeyIfEmpty(*it)) {
            outcome->ok = false;
            outcome->lines.push_back(std::string(text::kKeyRemoveFailed) + Hklm(*it));
            left.createdKeys.insert(left.createdKeys.begin(), *it);
        }
    }
    return left;
}

}  // namespace

std::vector<ListPolicy> PoliciesFor(const std::vector<Origin>& origins) {
    if (origins.empty()) return {};
    std::vector<std::string> pages;
    std::vector<std::string> hosts;
    // Pages are deduplicated by the origin string, hosts by the Firefox host, so origins of one
    // host with other schemes or ports give one Firefox entry.
    for (const Origin& o : origins) {
        AddOnce(&pages, o.ToString());
        AddOnce(&hosts, FirefoxHost(o));
    }
    std::vector<ListPolicy> out;
    for (const char* browser : {kChromeKey, kEdgeKey}) {
        const std::string root = browser;
        // The override list holds only the bridge's own entry, whatever the origins.
        out.push_back({root + "\\" + kAddressSpaceOverrides, {kBridgeIsPublic}});
        out.push_back({root + "\\" + kLoopbackAllowed, pages});
        out.push_back({root + "\\" + kLocalNetworkAllowed, pages});
    }
    out.push_back({kFirefoxSkipDomainsKey, hosts});
    return out;
}

long ListIndex(const std::string& name) {
    // Names longer than nine digits are refused before the loop, so n stays below one billion and
    // fits a long. "", "0" and "01" give 0; "12" gives 12.
    if (name.empty() || name.size() > kMaxIndexDigits || name[0] == '0') return 0;
    long n = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::vector<RegValue> PlanAdditions(const std::vector<RegValue>& existing, const std::vector<std::string>& wanted) {
    long highest = 0;
    std::vector<std::string> present;
    for (const RegValue& v : existing) {
        // `highest` counts every value with a list name, string or not, so a new number never
        // takes the name of an existing value.
        highest = std::max(highest, ListIndex(v.name));
        if (v.isString) present.push_back(v.data);
    }
    std::vector<RegValue> added;
    for (const std::string& entry : wanted) {
        const auto same = [&](const std::string& e) { return SameEntry(e, entry); };
        if (std::any_of(present.begin(), present.end(), same)) continue;
        // Added to `present` so that an entry wanted twice is added once.
        present.push_back(entry);
        // E.g. with values "1" and "3" present, two new entries become "4" and "5"; the gap at "2"
        // is left as it is.
        added.push_back({std::to_string(++highest), entry, true});
    }
    return added;
}

RemovalPlan PlanRemoval(const std::vector<RegValue>& existing, const std::vector<RegValue>& ours) {
    RemovalPlan plan;
    std::set<long> removed;
    for (const RegValue& v : existing) {
        // Ours only when it is a string matching a recorded value in both name and data exactly;
        // data is compared with case here, unlike SameEntry.
        const bool mine = v.isString && std::any_of(ours.begin(), ours.end(), [&](const RegValue& o) {
                              return o.name == v.name && o.data == v.data;
                          });
        if (!mine) continue;
        plan.deletions.push_back(v.name);
        // Only numbered names enter `removed`; a deleted value with any other name leaves no hole
        // to close.
        if (ListIndex(v.name) > 0) removed.insert(ListIndex(v.name));
    }
    if (removed.empty()) return plan;
    std::vector<long> others;
    for (const RegValue& v : existing) {
        const long n = ListIndex(v.name);
        // Only others' numbered values above the lowest removed number move; our own are excluded
        // by removed.count, and names giving 0 are never above it.
        if (n > *removed.begin() && removed.count(n) == 0) others.push_back(n);
    }
    // Ascending: each target is either one of ours, deleted before, or the
    // name the value below it has just left.
    std::sort(others.begin(), others.end());
    for (long n : others) {
        // `below` counts the removed numbers lower than n. With removed {2,4} and others 1, 3, 5:
        // 3 becomes 2, 5 becomes 3, and 1 stays.
        const long below = static_cast<long>(std::distance(removed.begin(), removed.lower_bound(n)));
        plan.renames.push_back({std::to_string(n), std::to_string(n - below)});
    }
    return plan;
}

std::string FormatRecord(const Record& record) {
    std::string out = std::string(kRecordHeader) + "\r\n";
    // One line per created key, then one per value, tab-separated and CR LF-ended; the string flag
    // is not written, since ParseRecord reads every value back as a string.
    for (const std::string& key : record.createdKeys) out += "key\t" + key + "\r\n";
    for (const Record::Value& v : record.values)
        out += "value\t" + v.key + "\t" + v.value.name + "\t" + v.value.data + "\r\n";
    return out;
}

bool ParseRecord(const std::string& text, Record* out) {
    Record record;
    bool header = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // LF and CR LF line ends are both accepted; blank lines are skipped, even before the
        // header.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!header) {
            if (line != kRecordHeader) return false;
            header = true;
            continue;
        }
        const std::vector<std::string> parts = SplitTabs(line);
        // A key line needs exactly one non-empty field; a value line needs a non-empty key and
        // name, while its data may be empty.
        if (parts[0] == "key" && parts.size() == 2 && !parts[1].empty()) {
            record.createdKeys.push_back(parts[1]);
        } else if (parts[0] == "value" && parts.size() == 4 && !parts[1].empty() && !parts[2].empty()) {
            record.values.push_back({parts[1], {parts[2], parts[3], true}});
        } else {
            // Any other line rejects the whole text; *out is assigned only after every line was
            // read.
            return false;
        }
    }
    if (!header) return false;
    *out = record;
    return true;
}

Outcome RemoveRecorded(IPolicyRegistry& registry, IRecordStore& store) {
    Outcome outcome;
    std::string text;
    // No record is not a failure: ok stays true with this single line, which Apply recognises and
    // drops.
    if (!store.Load(&text)) {
        outcome.lines.push_back(text::kNothingRecorded);
        return outcome;
    }
    Record record;
    if (!ParseRecord(text, &record)) {
        outcome.ok = false;
        outcome.lines.push_back(text::kRecordDamaged);
        return outcome;
    }
    const Record left = RemoveValues(registry, record, &outcome);
    // An empty leftover deletes the file; otherwise only what could not be taken out is saved, so
    // a later remove retries just that.
    const bool stored = left.empty() ? store.Delete() : store.Save(FormatRecord(left));
    if (!stored) {
        outcome.ok = false;
        outcome.lines.push_back(text::kRecordWriteFailed);
    }
    return outcome;
}

Outcome Apply(IPolicyRegistry& registry, IRecordStore& store, const std::string& originsSetting) {
    Outcome outcome = RemoveRecorded(registry, store);
    // A first run has nothing to take out and need not say so.
    if (outcome.lines.size() == 1 && outcome.lines[0] == text::kNothingRecorded) outcome.lines.clear();
    // Stopping here before anything new is written keeps the leftover record from being
    // overwritten by this run's record.
    if (!outcome.ok) {
        outcome.lines.push_back(text::kApplyStopped);
        return outcome;
    }
    std::vector<std::string> ignored;
    // Entries the gate refuses are logged one per line and otherwise take no part.
    const OriginGate gate = OriginGate::FromSetting(originsSetting, &ignored);
    for (const std::string& entry : ignored) outcome.lines.push_back(std::string(text::kIgnoredEntry) + entry);
    const std::vector<ListPolicy> policies = PoliciesFor(gate.origins());
    if (policies.empty()) {
        // PoliciesFor is empty only without origins; which line is logged depends on
        // gate.enabled().
        outcome.lines.push_back(gate.enabled() ? text::kNoValidOrigin : text::kNoOrigins);
        return outcome;
    }

    // The record is saved before each change, so that whatever happens to
    // this process, nothing it wrote is left unrecorded.
    Record record;
    // Takes out what this run's record names so far, keeping the undo lines in the outcome, then
    // deletes or saves the record by what is left. It returns the outcome so each failure site
    // ends Apply in one statement.
    const auto fail = [&](const std::string& line) {
        outcome.ok = false;
        outcome.lines.push_back(line);
        Outcome undo;
        const Record left = RemoveValues(registry, record, &undo);
        outcome.lines.insert(outcome.lines.end(), undo.lines.begin(), undo.lines.end());
        if (left.empty()) store.Delete();
        else store.Save(FormatRecord(left));
        outcome.lines.push_back(text::kRolledBack);
        return outcome;
    };
    for (const ListPolicy& policy : policies) {
        for (const std::string& key : KeyChain(policy.key)) {
            // Keys that already exist are never recorded, so removal never deletes a key someone
            // else made.
            if (registry.KeyExists(key)) continue;
            // The key is recorded before it is created: if creation fails, the record names a key
            // that may not exist, which DeleteKeyIfEmpty takes as removed.
            record.createdKeys.push_back(key);
            if (!store.Save(FormatRecord(record))) return fail(text::kRecordWriteFailed);
            if (!registry.CreateKey(key)) return fail(std::string(text::kWriteFailed) + Hklm(key));
        }
        std::vector<RegValue> existing;
        if (!registry.ReadValues(policy.key, &existing)) return fail(std::string(text::kReadFailed) + Hklm(policy.key));
        const std::vector<RegValue> added = PlanAdditions(existing, policy.entries);
        for (const std::string& entry : policy.entries) {
            // Compares data exactly, so an entry PlanAdditions skipped because it is present in
            // other case is reported here too.
            const bool ours = std::any_of(added.begin(), added.end(), [&](const RegValue& v) { return v.data == entry; });
            if (!ours) outcome.lines.push_back(std::string(text::kAlreadyThere) + Hklm(policy.key) + ": " + entry);
        }
        for (const RegValue& v : added) {
            // Recorded, then written: if the write never happens, removal finds the value absent,
            // reports nothing and drops it from the record.
            record.values.push_back({policy.key, v});
            if (!store.Save(FormatRecord(record))) return fail(text::kRecordWriteFailed);
            if (!registry.SetString(policy.key, v.name, v.data))
                return fail(std::string(text::kWriteFailed) + ValuePath(policy.key, v.name));
            outcome.lines.push_back(std::string(text::kWritten) + ValuePath(policy.key, v.name) + " = " + v.data);
        }
    }
    // When every key and entry was already there, no record was saved; the delete makes sure none
    // stays.
    if (record.empty()) store.Delete();
    outcome.lines.push_back(text::kWhereItWorks);
    outcome.lines.push_back(text::kHowToUndo);
    return outcome;
}

}  // namespace qex::policy
