// The udev rule of the system component, read as udev reads it: which SCSI generic nodes it
// hands to the user at the seat. The rule is evaluated here on the sysfs chains that real
// attachments give (a USB stick through usb-storage or uas, an iSCSI or virtio-scsi disk, a
// CD-ROM), keeping udev's own rule that every parent key of one rule line (KERNELS, SUBSYSTEMS,
// DRIVERS, ATTRS) must match on one and the same device of the chain.
#include <gtest/gtest.h>

#include <fnmatch.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QFileInfo>
#include <QString>

namespace {

// One device of a sysfs chain. An empty driver means that none is bound, and an attribute missing
// from `attrs` is one the device does not have.
struct Device {
    std::string kernel;
    std::string subsystem;
    std::string driver;
    std::map<std::string, std::string> attrs;
};

// One element of a rule line: ATTRS{type}=="0" is held as name ATTRS, attr type, op == and value
// 0. For keys without braces `attr` is empty.
struct Key {
    std::string name;
    std::string attr; // for ATTR{x} and ATTRS{x}
    std::string op;
    std::string value;
};

// Tags add up over all matching rules, while a later MODE replaces an earlier one. An empty mode
// means that no matching rule set one.
struct Outcome {
    std::set<std::string> tags;
    std::string mode;
};

// udev's pattern: shell globs, "|" separating alternatives.
bool patternMatches(const std::string& pattern, const std::string& value)
{
    // "add|change" is tried as "add" and then as "change"; one match is enough.
    std::stringstream alternatives(pattern);
    for (std::string alternative; std::getline(alternatives, alternative, '|');) {
        // The glob must cover the whole value, so here the blanks that pad a vendor or model
        // count: "Varno" alone does not match "Varno   ", but "Varno*" does.
        if (::fnmatch(alternative.c_str(), value.c_str(), 0) == 0)
            return true;
    }
    return false;
}

// Any operator other than == is taken as !=, so callers must pass match keys only, never
// assignments. An absent value fails == and satisfies !=.
bool keyMatches(const Key& key, const std::string& value, bool present = true)
{
    const bool matches = present && patternMatches(key.value, value);
    return key.op == "==" ? matches : !matches;
}

// The constructor turns each rule line into a list of keys, and apply() then walks these lists in
// file order. Blank lines and comments are dropped, so an index into mRules is the position of a
// rule and not a line number of the file.
class RulesFile {
public:
    explicit RulesFile(const std::string& path)
    {
        std::ifstream in(path);
        EXPECT_TRUE(in.good()) << path;
        // Group 1 is the key's name, 3 the attribute inside the braces, 4 the operator and 5 the
        // quoted value. The last group demands a comma or the end of the line after each key.
        static const std::regex keyPattern(R"re(\s*([A-Z_]+)(\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
        for (std::string line; std::getline(in, line);) {
            const size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#')
                continue;
            std::vector<Key> keys;
            auto at = line.cbegin() + long(first);
            std::smatch match;
            // match_continuous ties each match to the place where the last one ended. Without it
            // the search would skip text it cannot read and pick up the next key behind it.
            while (at != line.cend() && std::regex_search(at, line.cend(), match, keyPattern,
                                                          std::regex_constants::match_continuous)) {
                keys.push_back({match[1], match[3], match[4], match[5]});
                at = match[0].second;
            }
            // Any rest that is not a key, such as a backslash continuing the line, fails the test
            // instead of being dropped silently.
            EXPECT_TRUE(at == line.cend()) << "not read as udev would: " << line;
            mRules.push_back(std::move(keys));
        }
    }

    size_t size() const { return mRules.size(); }

    // What the rules do to the event `action` of chain[0], whose parents follow it.
    Outcome apply(const std::string& action, const std::vector<Device>& chain) const
    {
        Outcome outcome;
        // A matching rule does not end the walk: later rules can still add tags or replace the
        // mode.
        for (size_t i = 0; i < mRules.size(); ++i) {
            const std::vector<Key>& rule = mRules[i];
            if (!matches(rule, action, chain))
                continue;
            std::string jump;
            // Match keys are passed over here, as matches() has dealt with them. The jump is only
            // noted, so that the rule's other assignments take effect wherever GOTO stands in the
            // line.
            for (const Key& key : rule) {
                if (key.name == "TAG" && key.op == "+=")
                    outcome.tags.insert(key.value);
                else if (key.name == "MODE")
                    outcome.mode = key.value;
                else if (key.name == "GOTO")
                    jump = key.value;
            }
            if (!jump.empty()) {
                const size_t label = findLabel(jump);
                EXPECT_NE(label, mRules.size()) << "GOTO to a missing label " << jump;
                EXPECT_GT(label, i) << "GOTO backwards to " << jump;
                if (label == mRules.size())
                    return outcome;
                // The loop's ++i then goes on with the rule after the label: with the label at
                // index 7, rule 8 is the next one tested.
                i = label;
            }
        }
        return outcome;
    }

private:
    // Returns the index of the first rule carrying the label, or mRules.size() if there is none.
    size_t findLabel(const std::string& name) const
    {
        for (size_t i = 0; i < mRules.size(); ++i) {
            for (const Key& key : mRules[i]) {
                if (key.name == "LABEL" && key.value == name)
                    return i;
            }
        }
        return mRules.size();
    }

    static bool isParentKey(const Key& key)
    {
        return key.name == "KERNELS" || key.name == "SUBSYSTEMS" || key.name == "DRIVERS" || key.name == "ATTRS";
    }

    static bool parentKeyMatches(const Key& key, const Device& device)
    {
        if (key.name == "KERNELS")
            return keyMatches(key, device.kernel);
        if (key.name == "SUBSYSTEMS")
            return keyMatches(key, device.subsystem);
        if (key.name == "DRIVERS")
            return keyMatches(key, device.driver);
        // An attribute the device lacks fails the key for != as well as for ==, so a negated key
        // cannot be satisfied by a device that has no such attribute.
        const auto attr = device.attrs.find(key.attr);
        return attr != device.attrs.end() && keyMatches(key, attr->second);
    }

    // Tests the event's own keys against chain[0] at once and leaves the parent keys for the walk
    // up the chain. Assignments are skipped. The chain must not be empty.
    static bool matches(const std::vector<Key>& rule, const std::string& action, const std::vector<Device>& chain)
    {
        bool hasParentKeys = false;
        for (const Key& key : rule) {
            if (key.op != "==" && key.op != "!=")
                continue;
            if (isParentKey(key)) {
                hasParentKeys = true;
            } else if (key.name == "ACTION") {
                if (!keyMatches(key, action))
                    return false;
            } else if (key.name == "SUBSYSTEM") {
                if (!keyMatches(key, chain[0].subsystem))
                    return false;
            } else if (key.name == "KERNEL") {
                if (!keyMatches(key, chain[0].kernel))
                    return false;
            } else {
                // Reported instead of ignored: skipping an unknown condition would make the rule
                // seem to match more than it does.
                ADD_FAILURE() << "a key this reading does not know: " << key.name;
                return false;
            }
        }
        // Also the way out for a line without any condition, such as one holding only a LABEL.
        if (!hasParentKeys)
            return true;
        // Every parent key on one device, the event's own first, then up the chain.
        for (const Device& device : chain) {
            // Starts afresh for each device, so partial matches do not add up: vendor found on the
            // disk and type found on the USB interface make no match.
            bool all = true;
            for (const Key& key : rule) {
                if ((key.op == "==" || key.op == "!=") && isParentKey(key) && !parentKeyMatches(key, device)) {
                    all = false;
                    break;
                }
            }
            if (all)
                return true;
        }
        return false;
    }

    std::vector<std::vector<Key>> mRules;
};

// The chain udev sees for /dev/sg1 of a SCSI device behind `transport`.
std::vector<Device> sgChain(const std::string& vendor, const std::string& model, const std::string& type,
                            const std::vector<Device>& transport)
{
    // Ordered from child to parent, with the event's own device at index 0. The transport goes
    // between the SCSI host and the PCI controller, which has a vendor attribute of its own that
    // must not be mistaken for the disk's.
    std::vector<Device> chain{
        {"sg1", "scsi_generic", "", {}},
        {"6:0:0:0", "scsi", "sd", {{"vendor", vendor}, {"model", model}, {"type", type}, {"rev", "0100"}}},
        {"target6:0:0", "scsi", "", {}},
        {"host6", "scsi", "", {}},
    };
    chain.insert(chain.end(), transport.begin(), transport.end());
    chain.push_back({"0000:00:14.0", "pci", "xhci_hcd", {{"vendor", "0x8086"}}});
    return chain;
}

// The interface, the stick and the root hub, from child to parent. An empty `interfaceDriver`
// gives an interface no driver is bound to.
std::vector<Device> usbTransport(const std::string& interfaceDriver)
{
    return {{"1-1:1.0", "usb", interfaceDriver, {{"bInterfaceClass", "08"}, {"bInterfaceProtocol", "50"}}},
            {"1-1", "usb", "usb", {{"idVendor", "abcd"}, {"idProduct", "1234"}, {"manufacturer", "Varno"}}},
            {"usb1", "usb", "usb", {}}};
}

// Padded with blanks to 8 and 16 characters, the fixed widths of the vendor and product fields in
// a SCSI INQUIRY answer.
const std::string kVendor = "Varno   ";
const std::string kModel = "Pel lix         ";

TEST(UdevRule, ReachesOnlyAPellixDiskOnUsb)
{
    // The rules file is looked up in the directory of the install helper, so the two must be kept
    // side by side.
    const QString helper = QStringLiteral(INSTALL_HELPER);
    const RulesFile rules(QFileInfo(helper).absolutePath().toStdString() + "/60-varno-scsi.rules");
    // Without any rule, all the cases that expect a refusal would pass without testing anything.
    ASSERT_GT(rules.size(), 0u);

    const std::vector<Device> iscsi{{"session1", "iscsi_session", "", {}},
                                    {"connection1:0", "iscsi_connection", "", {}},
                                    {"platform", "platform", "", {}}};
    const std::vector<Device> virtio{{"virtio2", "virtio", "virtio_scsi", {{"vendor", "0x1af4"}}}};
    // A type 0 found on another device of the chain than vendor and model does not count.
    const std::vector<Device> usbWithType{{"1-1:1.0", "usb", "usb-storage", {{"type", "0"}}},
                                          {"1-1", "usb", "usb", {}}};
    struct Case {
        const char* name;
        std::string action;
        std::vector<Device> chain;
        bool granted;
    };
    const Case cases[] = {
        {"Pellix disk, usb-storage", "add", sgChain(kVendor, kModel, "0", usbTransport("usb-storage")), true},
        {"Pellix disk, uas", "add", sgChain(kVendor, kModel, "0", usbTransport("uas")), true},
        {"Pellix disk, change event", "change", sgChain(kVendor, kModel, "0", usbTransport("usb-storage")), true},
        {"Pellix disk over iSCSI", "add", sgChain(kVendor, kModel, "0", iscsi), false},
        {"Pellix disk over virtio-scsi", "add", sgChain(kVendor, kModel, "0", virtio), false},
        {"Pellix CD-ROM (type 5) on USB", "add", sgChain(kVendor, kModel, "5", usbTransport("usb-storage")), false},
        {"Pellix enclosure (type 13) on USB", "add", sgChain(kVendor, kModel, "13", usbTransport("uas")), false},
        {"type 0 only on the USB interface", "add", sgChain(kVendor, kModel, "5", usbWithType), false},
        {"another vendor's disk on USB", "add", sgChain("Generic ", kModel, "0", usbTransport("usb-storage")), false},
        {"another model on USB", "add", sgChain(kVendor, "Flash Disk      ", "0", usbTransport("usb-storage")), false},
        {"USB interface without a mass-storage driver", "add", sgChain(kVendor, kModel, "0", usbTransport("")), false},
        {"removal", "remove", sgChain(kVendor, kModel, "0", usbTransport("usb-storage")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = rules.apply(c.action, c.chain);
        EXPECT_EQ(outcome.tags.count("uaccess"), c.granted ? 1u : 0u);
        // A refused node must not get a mode either, so a rule that set MODE but no tag would fail
        // here.
        EXPECT_EQ(outcome.mode, c.granted ? "0660" : "");
    }

    // The block device of the same disk is never handed over: only its SCSI generic node.
    std::vector<Device> block = sgChain(kVendor, kModel, "0", usbTransport("usb-storage"));
    // Only the event's own device changes; the parents still are those of a Pellix disk on USB.
    // The refusal can therefore only come from what the rules ask of the device itself.
    block[0] = {"sdb", "block", "", {}};
    EXPECT_EQ(rules.apply("add", block).tags.count("uaccess"), 0u);
}

} // namespace
