// The exported VISA functions: sessions, resource names, attributes, events and I/O, each
// call noted in the transcript. Every entry point catches everything; nothing is thrown
// across the C boundary.
#include "controller.h"
#include "rsrc_name.h"
#include "rsrc_pattern.h"
#include "sim_config.h"
#include "sim_visa.h"
#include "status_text.h"
#include "text_case.h"
#include "transcript.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace sim {
namespace {

using Line = nlohmann::ordered_json;

// A version has its major number in the top 12 bits, the minor in the next 12 and the sub-minor in
// the low 8: 0x005, 0x008, 0x00 is 5.8.0.
constexpr ViVersion kVisaVersion = 0x00500800;   // VISA 5.8
constexpr ViVersion kImplVersion = 0x00100000;   // 1.0.0
constexpr ViUInt16 kImplManufacturerId = 0x0E5E; // the same id as the simulated controllers
constexpr const char kImplManufacturer[] = "Tessel simulated VISA";
// In milliseconds, as VI_ATTR_TMO_VALUE counts.
constexpr ViUInt32 kDefaultTimeout = 2000;
constexpr ViUInt32 kDefaultQueueLength = 50;
// The 256 logical addresses take 64 bytes each, 0x4000 in all, so the blocks fill A16 from 0xC000
// exactly to its end at 0x10000.
constexpr unsigned kA16ConfigBase = 0xC000;
constexpr unsigned kA16BlockSize = 64;

// Copies text into a VISA description buffer of VI_FIND_BUFLEN characters.
void CopyOut(ViChar* out, const std::string& text) {
    // Output buffers are optional in several calls, so null is accepted here once for all of them.
    if (out == nullptr) {
        return;
    }
    // Longer text is cut to leave room for the terminating zero; the caller's buffer must hold
    // VI_FIND_BUFLEN characters whenever the text may be that long.
    const std::size_t n = std::min<std::size_t>(text.size(), VI_FIND_BUFLEN - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The attribute values a session can change or was opened with. Each object has its own copy, so
// two sessions on one controller do not affect each other's settings.
struct SessionAttrs {
    ViUInt32 timeout = kDefaultTimeout;
    ViUInt32 maxQueueLength = kDefaultQueueLength;
    // Kept and returned as it is; the library never interprets it.
    std::uint64_t userData = 0;
    // A newline, which has no effect on reads until termCharEnabled is set.
    ViUInt8 termChar = 0x0A;
    bool termCharEnabled = false;
    bool sendEnd = true;
    // Changes how viRead reports a message that ends without the termination character.
    bool suppressEnd = false;
    bool dmaAllowed = true;
    bool fileAppend = false;
    ViUInt16 ioProtocol = VI_PROT_NORMAL;
    // Taken from the access mode given to viOpen and read-only afterwards.
    ViAccessMode lockState = VI_NO_LOCK;
};

// What a handle stands for: a resource manager, an instrument session or a find list. One struct
// serves all three, so code must check kind before it uses the fields that belong to one of them.
struct Object {
    enum class Kind { Rm, Instr, Find } kind = Kind::Rm;
    // The manager this session or list was opened through; closing that manager closes this object
    // too. It stays 0 for a manager itself.
    ViSession rm = 0;
    // Not owned. The library keeps its controllers until it is destroyed, so the pointer stays
    // valid for the object's whole life. It is null except for Instr.
    Controller* controller = nullptr;
    // Set from the result of viWrite. From then on Instrument refuses the session, so nothing
    // resets it and the program has to open a new one.
    bool lost = false;
    SessionAttrs attrs;
    // The names that matched when viFindRsrc ran; viFindNext walks this copy and does not search
    // again.
    std::vector<std::string> found;
    std::size_t nextFound = 0;
};

// How wide an attribute's value is, and on which objects it exists.
enum class Width { U8, U16, I16, U32, U64, Bool, Text };

// One row of the table below, from which viGetAttribute and viSetAttribute decide whether a
// request is allowed before any value is touched.
struct AttrInfo {
    ViAttr id;
    const char* name;
    // Decides how many bytes StoreValue writes into the caller's variable, so it must match the
    // type VISA gives the attribute; a wider one would overwrite the caller's memory.
    Width width;
    bool writable;
    // True when a resource manager has the attribute as well as an instrument session. Such an
    // attribute must be handled in the first switch of AttrValue, since the second is reached by
    // instruments alone.
    bool onRm;
};

// A new attribute needs a row here and a case in AttrValue, and in SetValue too if it is writable.
// Without the row both calls answer VI_ERROR_NSUP_ATTR before they reach those switches.
constexpr AttrInfo kAttrs[] = {
    {VI_ATTR_RSRC_CLASS, "VI_ATTR_RSRC_CLASS", Width::Text, false, false},
    {VI_ATTR_RSRC_NAME, "VI_ATTR_RSRC_NAME", Width::Text, false, false},
    {VI_ATTR_RSRC_IMPL_VERSION, "VI_ATTR_RSRC_IMPL_VERSION", Width::U32, false, true},
    {VI_ATTR_RSRC_LOCK_STATE, "VI_ATTR_RSRC_LOCK_STATE", Width::U32, false, true},
    {VI_ATTR_MAX_QUEUE_LENGTH, "VI_ATTR_MAX_QUEUE_LENGTH", Width::U32, true, true},
    {VI_ATTR_USER_DATA, "VI_ATTR_USER_DATA", Width::U64, true, true},
    {VI_ATTR_SEND_END_EN, "VI_ATTR_SEND_END_EN", Width::Bool, true, false},
    {VI_ATTR_TERMCHAR, "VI_ATTR_TERMCHAR", Width::U8, true, false},
    {VI_ATTR_TMO_VALUE, "VI_ATTR_TMO_VALUE", Width::U32, true, true},
    {VI_ATTR_IO_PROT, "VI_ATTR_IO_PROT", Width::U16, true, false},
    {VI_ATTR_DMA_ALLOW_EN, "VI_ATTR_DMA_ALLOW_EN", Width::Bool, true, false},
    {VI_ATTR_SUPPRESS_END_EN, "VI_ATTR_SUPPRESS_END_EN", Width::Bool, true, false},
    {VI_ATTR_TERMCHAR_EN, "VI_ATTR_TERMCHAR_EN", Width::Bool, true, false},
    {VI_ATTR_CMDR_LA, "VI_ATTR_CMDR_LA", Width::I16, false, false},
    {VI_ATTR_VXI_DEV_CLASS, "VI_ATTR_VXI_DEV_CLASS", Width::U16, false, false},
    {VI_ATTR_MAINFRAME_LA, "VI_ATTR_MAINFRAME_LA", Width::I16, false, false},
    {VI_ATTR_MANF_NAME, "VI_ATTR_MANF_NAME", Width::Text, false, false},
    {VI_ATTR_MODEL_NAME, "VI_ATTR_MODEL_NAME", Width::Text, false, false},
    {VI_ATTR_VXI_LA, "VI_ATTR_VXI_LA", Width::I16, false, false},
    {VI_ATTR_MANF_ID, "VI_ATTR_MANF_ID", Width::U16, false, false},
    {VI_ATTR_MODEL_CODE, "VI_ATTR_MODEL_CODE", Width::U16, false, false},
    {VI_ATTR_SLOT, "VI_ATTR_SLOT", Width::I16, false, false},
    {VI_ATTR_INTF_INST_NAME, "VI_ATTR_INTF_INST_NAME", Width::Text, false, false},
    {VI_ATTR_IMMEDIATE_SERV, "VI_ATTR_IMMEDIATE_SERV", Width::Bool, false, false},
    {VI_ATTR_RSRC_SPEC_VERSION, "VI_ATTR_RSRC_SPEC_VERSION", Width::U32, false, true},
    {VI_ATTR_INTF_TYPE, "VI_ATTR_INTF_TYPE", Width::U16, false, false},
    {VI_ATTR_RSRC_MANF_NAME, "VI_ATTR_RSRC_MANF_NAME", Width::Text, false, true},
    {VI_ATTR_RSRC_MANF_ID, "VI_ATTR_RSRC_MANF_ID", Width::U16, false, true},
    {VI_ATTR_INTF_NUM, "VI_ATTR_INTF_NUM", Width::U16, false, false},
    {VI_ATTR_FILE_APPEND_EN, "VI_ATTR_FILE_APPEND_EN", Width::Bool, true, false},
    {VI_ATTR_4882_COMPLIANT, "VI_ATTR_4882_COMPLIANT", Width::Bool, false, false},
};

// Returns null for an attribute the table does not list; the result points into the constant table
// and never expires.
const AttrInfo* FindAttr(ViAttr id) {
    for (const AttrInfo& info : kAttrs) {
        if (info.id == id) {
            return &info;
        }
    }
    return nullptr;
}

// Names the attribute for the transcript. One that is not in the table appears as its number, so a
// failed request can still be traced.
std::string AttrName(ViAttr id) {
    if (const AttrInfo* info = FindAttr(id)) {
        return info->name;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(id));
    return text;
}

// An event type missing here makes viDisableEvent and viDiscardEvents fail with
// VI_ERROR_INV_EVENT.
bool KnownEvent(ViEventType type) {
    switch (type) {
    case VI_ALL_ENABLED_EVENTS:
    case VI_EVENT_IO_COMPLETION:
    case VI_EVENT_TRIG:
    case VI_EVENT_SERVICE_REQ:
    case VI_EVENT_CLEAR:
    case VI_EVENT_EXCEPTION:
    case VI_EVENT_VXI_VME_SYSFAIL:
    case VI_EVENT_VXI_VME_SYSRESET:
    case VI_EVENT_VXI_SIGP:
    case VI_EVENT_VXI_VME_INTR:
        return true;
    default:
        return false;
    }
}

// VI_ALL_MECH is compared as a whole value; otherwise the mechanism must have at least one bit set
// and none outside the three named flags. So VI_QUEUE | VI_HNDLR passes and 0 does not.
bool KnownMechanism(ViUInt16 mechanism) {
    return mechanism == VI_ALL_MECH ||
           (mechanism != 0 && (mechanism & ~(VI_QUEUE | VI_HNDLR | VI_SUSPEND_HNDLR)) == 0);
}

// The whole simulator: its configuration, its controllers, the open objects, the transcript.
class Library {
public:
    // Run holds this for the whole of a call. The methods below take no lock themselves, so they
    // must be reached through Run, and a body must not call an exported function, which would lock
    // the mutex twice.
    std::mutex mutex;
    Transcript transcript;

    // Start stores the configuration as its last step, so this stays false after a failed start
    // and the next viOpenDefaultRM tries again.
    bool ready() const { return config_.has_value(); }

    // Reads the configuration and powers the controllers up, once per load of the library.
    bool Start(std::string* notes) {
        std::string error;
        std::optional<Config> config = LoadConfig(&error);
        if (!config) {
            // No transcript is open at this point, so the reason goes to stderr.
            std::fprintf(stderr, "tessel-sim-visa: %s\n", error.c_str());
            return false;
        }
        // Opened before any controller exists, so the transcript is ready when the first notice
        // can arrive.
        if (!transcript.Open(config->transcript, &error)) {
            std::fprintf(stderr, "tessel-sim-visa: %s\n", error.c_str());
            return false;
        }
        const Timing timing{config->strictTiming, config->timeScale};
        for (const ControllerConfig& entry : config->controllers) {
            auto controller = std::make_unique<Controller>(entry, timing, config->stateDir);
            // A controller that fails to initialise does not stop the start. It is added all the
            // same, and its error goes to stderr and into the note of the call; several errors are
            // joined with "; ".
            if (!controller->Init(&error)) {
                std::fprintf(stderr, "tessel-sim-visa: %s\n", error.c_str());
                *notes += (notes->empty() ? "" : "; ") + error;
            }
            const std::string name = controller->name();
            // The notice writes to the transcript directly and takes no lock, because the mutex is
            // already held while a call runs. A notice raised during a call therefore gets its
            // line before the call's own, which Run writes at the end. The name is captured by
            // value, so the lambda does not depend on a local variable.
            controller->SetPowerLossNotice([this, name](std::string_view what) {
                transcript.Write(
                    Line{{"event", "powerLoss"}, {"resource", name}, {"note", std::string(what)}});
            });
            controllers_.push_back(std::move(controller));
        }
        config_ = std::move(config);
        return true;
    }

    // Valid only once ready() is true, since it dereferences the optional unchecked.
    const Config& config() const { return *config_; }

    ViStatus OpenDefaultRMFault() {
        // Calls are numbered from 0, and the number goes up whether or not a fault is hit. Calls
        // that fail in Start are not counted, because viOpenDefaultRM returns before it gets here.
        const std::uint32_t index = rmCalls_++;
        return config_->openDefaultRM.Hits(index) ? config_->openDefaultRM.status : VI_SUCCESS;
    }

    // Takes the object over and returns its new handle. Handles count upwards, so a closed one is
    // not given out again until the counter wraps.
    ViObject Add(Object object) {
        ViObject id = next_++;
        // Zero is VI_NULL, which means no object, so it is skipped when the counter wraps.
        if (id == 0) {
            id = next_++;
        }
        objects_[id] = std::move(object);
        return id;
    }

    // Returns null for a handle that is not open. The pointer stays valid while other objects are
    // added, as map nodes do not move, but not after the object itself is removed.
    Object* Get(ViObject id) {
        const auto it = objects_.find(id);
        return it == objects_.end() ? nullptr : &it->second;
    }

    // Closes one object, and with a manager everything opened through it. An unknown handle is
    // ignored.
    void Remove(ViObject id) {
        const auto it = objects_.find(id);
        if (it == objects_.end()) {
            return;
        }
        if (it->second.kind == Object::Kind::Rm) {
            for (auto child = objects_.begin(); child != objects_.end();) {
                // Sessions and find lists carry their manager's handle. Managers are passed over,
                // so the entry being closed stays in the map until the erase after the loop.
                if (child->second.kind != Object::Kind::Rm && child->second.rm == id) {
                    // erase returns the next entry; stepping on from the erased one would be
                    // undefined.
                    child = objects_.erase(child);
                } else {
                    ++child;
                }
            }
        }
        objects_.erase(id);
    }

    // Compares whole aliases without regard to case; if two controllers share one, the first in
    // the configuration wins.
    Controller* FindByAlias(const std::string& name) {
        const std::string wanted = Lower(name);
        for (const auto& controller : controllers_) {
            // A controller without an alias is skipped, or an empty name would match it.
            if (!controller->config().alias.empty() &&
                Lower(controller->config().alias) == wanted) {
                return controller.get();
            }
        }
        return nullptr;
    }

    // Board and logical address together identify a controller; the same logical address may occur
    // on two boards.
    Controller* FindAt(unsigned board, unsigned la) {
        for (const auto& controller : controllers_) {
            if (controller->config().board == board && controller->config().la == la) {
                return controller.get();
            }
        }
        return nullptr;
    }

    // Lets ParseName accept a well-formed name on a known board even where no controller sits at
    // that logical address.
    bool BoardExists(unsigned board) const {
        for (const auto& controller : controllers_) {
            if (controller->config().board == board) {
                return true;
            }
        }
        return false;
    }

    // The controller a name designates; status tells why there is none.
    Controller* Resolve(const char* name, ViStatus* status) {
        *status = VI_SUCCESS;
        if (name == nullptr) {
            *status = VI_ERROR_INV_RSRC_NAME;
            return nullptr;
        }
        // Aliases come first, so an alias that happens to look like a resource name leads to its
        // own controller.
        if (Controller* aliased = FindByAlias(name)) {
            return aliased;
        }
        const ParsedName parsed = ParseResourceName(name);
        if (parsed.kind == NameKind::Invalid) {
            *status = VI_ERROR_INV_RSRC_NAME;
            return nullptr;
        }
        // A name that parses but is not an INSTR resource has no controller here, so it ends as
        // not found and not as an invalid name.
        Controller* controller =
            parsed.kind == NameKind::Instr ? FindAt(parsed.instr.board, parsed.instr.la) : nullptr;
        if (controller == nullptr) {
            *status = VI_ERROR_RSRC_NFOUND;
        }
        return controller;
    }

    // Canonical names in the order of the configuration, which is also the order in which
    // viFindRsrc reports them.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& controller : controllers_) {
            names.push_back(controller->name());
        }
        return names;
    }

    // The controller whose configuration registers hold absolute A16 address on board.
    Controller* AtA16(unsigned board, unsigned address) {
        if (address < kA16ConfigBase) {
            return nullptr;
        }
        // Division drops the offset within the block: 0xC0C5 is 0xC5 above the base, and 197 / 64
        // gives logical address 3. Lower addresses were refused above because the unsigned
        // subtraction would wrap.
        return FindAt(board, (address - kA16ConfigBase) / kA16BlockSize);
    }

private:
    // Empty until Start has succeeded; ready() tests this.
    std::optional<Config> config_;
    // Held by pointer, so a controller keeps its address when the vector grows and
    // Object::controller stays valid. Declared after transcript, so the controllers are destroyed
    // first, while the transcript their notices write to still exists.
    std::vector<std::unique_ptr<Controller>> controllers_;
    std::map<ViObject, Object> objects_;
    // Managers, sessions and find lists draw from this one counter, so a handle never names two
    // open objects of different kinds.
    ViObject next_ = 0x00010001;
    std::uint32_t rmCalls_ = 0;
};

Library& Lib() {
    // Built on the first call and shared by the whole process; C++ makes this initialisation
    // happen once even when several threads arrive together.
    static Library library;
    return library;
}

// Runs one exported call under the library's lock, turns anything thrown into a status and
// notes the call in the transcript.
template <typename Body> ViStatus Run(const char* function, Body&& body) {
    Library& lib = Lib();
    // Held until the transcript line is written, so calls from several threads run one after
    // another and their lines appear in the same order.
    std::lock_guard<std::mutex> lock(lib.mutex);
    // body adds its fields to this line as it goes. If it fails or throws half-way, the fields set
    // so far are still written, which shows how far the call got.
    Line line{{"function", function}};
    std::string note;
    ViStatus status = VI_ERROR_SYSTEM_ERROR;
    try {
        status = body(lib, line, note);
    } catch (const std::bad_alloc&) {
        // Caught before the general handler so that running out of memory keeps its own VISA
        // status.
        status = VI_ERROR_ALLOC;
    } catch (...) {
        status = VI_ERROR_SYSTEM_ERROR;
    }
    // A second try, because building or writing the line can throw as well and the status is
    // already settled.
    try {
        line["status"] = StatusHex(status);
        if (!note.empty()) {
            line["note"] = note;
        }
        lib.transcript.Write(std::move(line));
    } catch (...) {
        // A transcript that cannot be written must not change the call's outcome.
    }
    return status;
}

// The instrument session behind vi, or the status to fail with.
Object* Instrument(Library& lib, ViSession vi, ViStatus* status) {
    // An unknown handle, a handle of the wrong kind and a lost connection have different statuses,
    // so the order of these checks decides what the program sees.
    Object* object = lib.Get(vi);
    if (object == nullptr) {
        *status = VI_ERROR_INV_SESSION;
        return nullptr;
    }
    if (object->kind != Object::Kind::Instr) {
        *status = VI_ERROR_NSUP_OPER;
        return nullptr;
    }
    if (object->lost) {
        *status = VI_ERROR_CONN_LOST;
        return nullptr;
    }
    *status = VI_SUCCESS;
    return object;
}

// The value of attr on object, as a number or, for Text attributes, in text.
ViStatus AttrValue(const Object& object, const AttrInfo& info, std::uint64_t* number,
                   std::string* text) {
    const SessionAttrs& a = object.attrs;
    // These attributes exist on managers and instruments alike and need no controller, so they are
    // answered before the check for one.
    switch (info.id) {
    case VI_ATTR_RSRC_IMPL_VERSION:
        *number = kImplVersion;
        return VI_SUCCESS;
    case VI_ATTR_RSRC_SPEC_VERSION:
        *number = kVisaVersion;
        return VI_SUCCESS;
    case VI_ATTR_RSRC_MANF_NAME:
        *text = kImplManufacturer;
        return VI_SUCCESS;
    case VI_ATTR_RSRC_MANF_ID:
        *number = kImplManufacturerId;
        return VI_SUCCESS;
    case VI_ATTR_RSRC_LOCK_STATE:
        *number = a.lockState;
        return VI_SUCCESS;
    case VI_ATTR_TMO_VALUE:
        *number = a.timeout;
        return VI_SUCCESS;
    case VI_ATTR_MAX_QUEUE_LENGTH:
        *number = a.maxQueueLength;
        return VI_SUCCESS;
    case VI_ATTR_USER_DATA:
        *number = a.userData;
        return VI_SUCCESS;
    default:
        break;
    }
    // Stops a manager here, because everything below reads the controller.
    if (object.kind != Object::Kind::Instr || object.controller == nullptr) {
        return VI_ERROR_NSUP_ATTR;
    }
    const Controller& c = *object.controller;
    const ControllerConfig& cfg = c.config();
    switch (info.id) {
    case VI_ATTR_RSRC_CLASS:
        *text = "INSTR";
        break;
    case VI_ATTR_RSRC_NAME:
        *text = c.name();
        break;
    case VI_ATTR_SEND_END_EN:
        *number = a.sendEnd;
        break;
    case VI_ATTR_TERMCHAR:
        *number = a.termChar;
        break;
    case VI_ATTR_IO_PROT:
        *number = a.ioProtocol;
        break;
    case VI_ATTR_DMA_ALLOW_EN:
        *number = a.dmaAllowed;
        break;
    case VI_ATTR_SUPPRESS_END_EN:
        *number = a.suppressEnd;
        break;
    case VI_ATTR_TERMCHAR_EN:
        *number = a.termCharEnabled;
        break;
    case VI_ATTR_FILE_APPEND_EN:
        *number = a.fileAppend;
        break;
    case VI_ATTR_CMDR_LA:
        // The slot-0 controller is the top commander: it has none above it.
        *number = static_cast<std::uint16_t>(-1);
        break;
    case VI_ATTR_VXI_DEV_CLASS:
        *number = c.DeviceClass();
        break;
    // The simulated controller is its own mainframe's slot-0 device, so both attributes give its
    // own logical address.
    case VI_ATTR_MAINFRAME_LA:
    case VI_ATTR_VXI_LA:
        *number = cfg.la;
        break;
    case VI_ATTR_SLOT:
        *number = 0;
        break;
    case VI_ATTR_MANF_NAME:
        *text = cfg.manufacturer;
        break;
    case VI_ATTR_MODEL_NAME:
        *text = cfg.model;
        break;
    case VI_ATTR_MANF_ID:
        *number = cfg.manufacturerId;
        break;
    case VI_ATTR_MODEL_CODE:
        *number = cfg.modelCode;
        break;
    case VI_ATTR_INTF_INST_NAME:
        *text = "GPIB-VXI" + std::to_string(cfg.board) + " (simulated Tessel controller)";
        break;
    case VI_ATTR_IMMEDIATE_SERV:
        *number = VI_FALSE;
        break;
    case VI_ATTR_INTF_TYPE:
        *number = VI_INTF_GPIB_VXI;
        break;
    case VI_ATTR_INTF_NUM:
        *number = cfg.board;
        break;
    case VI_ATTR_4882_COMPLIANT:
        *number = VI_TRUE;
        break;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
    return VI_SUCCESS;
}

// Stores exactly the attribute's width at out.
void StoreValue(Width width, std::uint64_t number, const std::string& text, void* out) {
    // memcpy is used because out is an untyped pointer that need not be aligned. Writing more than
    // the width would damage whatever follows the caller's variable.
    switch (width) {
    case Width::U8: {
        const ViUInt8 v = static_cast<ViUInt8>(number);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    case Width::U16:
    // A ViBoolean is 16 bits wide, so it is stored like a U16.
    case Width::Bool: {
        const ViUInt16 v = static_cast<ViUInt16>(number);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    case Width::I16: {
        // Goes through the unsigned type to keep the bit pattern: 0xFFFF, the commander's address
        // from AttrValue, becomes -1.
        const ViInt16 v = static_cast<ViInt16>(static_cast<ViUInt16>(number));
        std::memcpy(out, &v, sizeof v);
        break;
    }
    case Width::U32: {
        const ViUInt32 v = static_cast<ViUInt32>(number);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    case Width::U64:
        std::memcpy(out, &number, sizeof number);
        break;
    case Width::Text:
        sim::CopyOut(static_cast<ViChar*>(out), text);
        break;
    }
}

// Checks the value and stores it in the session. A rejected value leaves the old one in place, and
// the caller has already made sure that the attribute is writable and exists on this kind of
// object.
ViStatus SetValue(Object& object, const AttrInfo& info, ViAttrState value) {
    SessionAttrs& a = object.attrs;
    const bool isBool = info.width == Width::Bool;
    // Checked once for all Boolean attributes, so the cases below can simply compare with VI_TRUE.
    if (isBool && value != VI_TRUE && value != VI_FALSE) {
        return VI_ERROR_NSUP_ATTR_STATE;
    }
    switch (info.id) {
    case VI_ATTR_TMO_VALUE:
        // ViAttrState can be wider than the 32-bit attribute, so a larger value is refused, not
        // cut off. Both 0 and 0xFFFFFFFF pass, which VISA uses for an immediate and an infinite
        // time-out.
        if (value > 0xFFFFFFFFULL) {
            return VI_ERROR_NSUP_ATTR_STATE;
        }
        a.timeout = static_cast<ViUInt32>(value);
        return VI_SUCCESS;
    case VI_ATTR_MAX_QUEUE_LENGTH:
        // A queue must have room for at least one event, so 0 is refused as well.
        if (value == 0 || value > 0xFFFFFFFFULL) {
            return VI_ERROR_NSUP_ATTR_STATE;
        }
        a.maxQueueLength = static_cast<ViUInt32>(value);
        return VI_SUCCESS;
    case VI_ATTR_USER_DATA:
        a.userData = value;
        return VI_SUCCESS;
    default:
        break;
    }
    if (object.kind != Object::Kind::Instr) {
        return VI_ERROR_NSUP_ATTR;
    }
    switch (info.id) {
    case VI_ATTR_TERMCHAR:
        // The termination character is a single byte; 0x10A would otherwise be stored as 0x0A.
        if (value > 0xFF) {
            return VI_ERROR_NSUP_ATTR_STATE;
        }
        a.termChar = static_cast<ViUInt8>(value);
        break;
    case VI_ATTR_IO_PROT:
        // Normal transfers are the one protocol offered, so any other choice fails and is not
        // silently ignored.
        if (value != VI_PROT_NORMAL) {
            return VI_ERROR_NSUP_ATTR_STATE;
        }
        a.ioProtocol = VI_PROT_NORMAL;
        break;
    case VI_ATTR_SEND_END_EN:
        a.sendEnd = value == VI_TRUE;
        break;
    case VI_ATTR_SUPPRESS_END_EN:
        a.suppressEnd = value == VI_TRUE;
        break;
    case VI_ATTR_TERMCHAR_EN:
        a.termCharEnabled = value == VI_TRUE;
        break;
    case VI_ATTR_DMA_ALLOW_EN:
        a.dmaAllowed = value == VI_TRUE;
        break;
    case VI_ATTR_FILE_APPEND_EN:
        a.fileAppend = value == VI_TRUE;
        break;
    default:
        return VI_ERROR_NSUP_ATTR;
    }
    return VI_SUCCESS;
}

// The shared front half of the event calls: notes the arguments, then checks session, event type
// and mechanism in that order. The caller turns VI_SUCCESS into its own completion status.
ViStatus CheckEventCall(Library& lib, ViSession vi, ViEventType type, ViUInt16 mechanism,
                        Line& line) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(type));
    line["session"] = vi;
    line["eventType"] = text;
    line["mechanism"] = mechanism;
    const Object* object = lib.Get(vi);
    // Events can be asked about on managers and instruments, but a find list is no session.
    if (object == nullptr || object->kind == Object::Kind::Find) {
        return VI_ERROR_INV_SESSION;
    }
    if (!KnownEvent(type)) {
        return VI_ERROR_INV_EVENT;
    }
    if (!KnownMechanism(mechanism)) {
        return VI_ERROR_INV_MECH;
    }
    return VI_SUCCESS;
}

// One register access of width bytes at offset of the session's A16 configuration space.
ViStatus ReadRegister(Library& lib, ViSession vi, ViUInt16 space, ViBusAddress offset,
                      unsigned width, std::uint16_t* value, Line& line) {
    line["session"] = vi;
    line["space"] = space;
    line["offset"] = offset;
    ViStatus status = VI_SUCCESS;
    Object* object = Instrument(lib, vi, &status);
    if (object == nullptr) {
        return status;
    }
    // The simulated controllers have no memory in these spaces, so an access ends as a bus error.
    // A value that is no known space at all gets VI_ERROR_INV_SPACE below.
    if (space == VI_A24_SPACE || space == VI_A32_SPACE || space == VI_A64_SPACE) {
        return VI_ERROR_BERR;
    }
    if (space != VI_A16_SPACE) {
        return VI_ERROR_INV_SPACE;
    }
    // Blocks start at multiples of 64, so an odd offset is also an odd address, where a 16-bit
    // access is not possible.
    if (width == 2 && (offset & 1) != 0) {
        return VI_ERROR_NSUP_ALIGN_OFFSET;
    }
    const ControllerConfig& cfg = object->controller->config();
    // offset counts from the session's own block. For logical address 5 the base is 0xC000 + 64 *
    // 5 = 0xC140.
    const std::uint64_t base = kA16ConfigBase + std::uint64_t{kA16BlockSize} * cfg.la;
    // The first test keeps the sum from wrapping for a huge offset. The second keeps the whole
    // access below the end of A16: from base 0xC140 the last 16-bit read is at offset 0x3EBE.
    if (offset > 0x10000 || base + offset + width > 0x10000) {
        return VI_ERROR_INV_OFFSET;
    }
    const unsigned address = static_cast<unsigned>(base + offset);
    // An offset of 64 or more lands in a higher logical address's block, so the target may be
    // another controller on the same board. Where none sits, the read ends as a bus error.
    const Controller* target = lib.AtA16(cfg.board, address);
    if (target == nullptr) {
        return VI_ERROR_BERR;
    }
    const unsigned inBlock = (address - kA16ConfigBase) % kA16BlockSize;
    // Registers are 16 bits wide, so an odd byte address is rounded down to its word. The high
    // byte is at the even address: a word 0x1234 reads as 0x12 there and as 0x34 one byte further
    // on.
    const std::uint16_t word = target->Register(inBlock & ~1U);
    if (width == 2) {
        *value = word;
    } else {
        *value = (inBlock & 1U) != 0 ? (word & 0xFF) : (word >> 8);
    }
    line["value"] = *value;
    return VI_SUCCESS;
}

// viIn8 and viIn16: a register read of T's width into the caller's value.
template <typename T>
ViStatus In(const char* function, ViSession vi, ViUInt16 space, ViBusAddress offset, T* value) {
    return Run(function, [&](Library& lib, Line& line, std::string&) {
        // Checked before anything is read; after any failure the caller's value is left as it was.
        if (value == nullptr) {
            return VI_ERROR_USER_BUF;
        }
        std::uint16_t word = 0;
        // sizeof(T) is 1 for viIn8 and 2 for viIn16, and it selects the byte or word path in
        // ReadRegister. A byte read never yields more than 0xFF, so the cast back to T loses
        // nothing.
        const ViStatus status = ReadRegister(lib, vi, space, offset, sizeof(T), &word, line);
        if (status == VI_SUCCESS) {
            *value = static_cast<T>(word);
        }
        return status;
    });
}

// viParseRsrc and viParseRsrcEx: what a name designates, alias or not.
ViStatus ParseName(Library& lib, Line& line, ViSession rm, const char* name, ViUInt16* intfType,
                   ViUInt16* intfNum, ViChar* rsrcClass, ViChar* expandedName,
                   ViChar* aliasIfExists) {
    line["rm"] = rm;
    line["resource"] = name == nullptr ? "" : name;
    // The texts are emptied before the first check, so after an error the caller does not find an
    // old name in them. CopyOut skips those passed as null.
    CopyOut(rsrcClass, "");
    CopyOut(expandedName, "");
    CopyOut(aliasIfExists, "");
    const Object* manager = lib.Get(rm);
    if (manager == nullptr || manager->kind != Object::Kind::Rm) {
        return VI_ERROR_INV_SESSION;
    }
    if (name == nullptr) {
        return VI_ERROR_INV_RSRC_NAME;
    }
    GpibVxiName address;
    std::string alias;
    // The same order as in Resolve, so parsing a name and opening it agree on which controller an
    // alias means.
    if (const Controller* aliased = lib.FindByAlias(name)) {
        address = aliased->address();
        alias = aliased->config().alias;
    } else {
        const ParsedName parsed = ParseResourceName(name);
        if (parsed.kind == NameKind::Invalid) {
            return VI_ERROR_INV_RSRC_NAME;
        }
        // Only the board has to exist. A valid name for a free logical address parses successfully
        // here, although viOpen would answer VI_ERROR_RSRC_NFOUND for it.
        if (parsed.kind != NameKind::Instr || !lib.BoardExists(parsed.instr.board)) {
            return VI_ERROR_RSRC_NFOUND;
        }
        address = parsed.instr;
        // A full name also reports the alias of the controller at that address; with no controller
        // there the alias stays empty.
        if (const Controller* c = lib.FindAt(address.board, address.la)) {
            alias = c->config().alias;
        }
    }
    if (intfType != nullptr) {
        *intfType = VI_INTF_GPIB_VXI;
    }
    if (intfNum != nullptr) {
        *intfNum = static_cast<ViUInt16>(address.board);
    }
    CopyOut(rsrcClass, "INSTR");
    // Returns the canonical spelling, so different ways of writing the same address expand to the
    // same text.
    CopyOut(expandedName, CanonicalName(address));
    CopyOut(aliasIfExists, alias);
    line["expanded"] = CanonicalName(address);
    return VI_SUCCESS;
}

} // namespace
} // namespace sim

using sim::Lib;
using sim::Library;
using sim::Line;
using sim::Object;

extern "C" {

ViStatus VI_FUNC viOpenDefaultRM(ViSession* defaultRM) {
    return sim::Run("viOpenDefaultRM", [&](Library& lib, Line& line, std::string& note) {
        // Cleared first, so the caller holds VI_NULL and no stale handle if the call fails.
        if (defaultRM != nullptr) {
            *defaultRM = VI_NULL;
        }
        // The first successful call starts the simulator; later ones find it ready and just add
        // another manager.
        if (!lib.ready() && !lib.Start(&note)) {
            return VI_ERROR_SYSTEM_ERROR;
        }
        // Comes before the null check, so a call with a null pointer also uses up a number in the
        // fault count.
        if (const ViStatus fault = lib.OpenDefaultRMFault(); fault != VI_SUCCESS) {
            // note may already hold controller errors from Start, so the fault is appended to
            // them.
            note += std::string(note.empty() ? "" : "; ") + "fault: viOpenDefaultRM";
            return fault;
        }
        if (defaultRM == nullptr) {
            return VI_ERROR_USER_BUF;
        }
        *defaultRM = lib.Add(Object{});
        // Object{} is already a manager, as Rm is the default kind.
        line["session"] = *defaultRM;
        return VI_SUCCESS;
    });
}

ViStatus VI_FUNC viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                        ViSession* vi) {
    return sim::Run("viOpen", [&](Library& lib, Line& line, std::string& note) {
        line["rm"] = rm;
        line["resource"] = name == nullptr ? "" : name;
        line["mode"] = mode;
        line["timeout"] = timeout;
        if (vi != nullptr) {
            *vi = VI_NULL;
        }
        // Sessions can be opened only through an open manager, which later closes them with
        // itself.
        const Object* manager = lib.Get(rm);
        if (manager == nullptr || manager->kind != Object::Kind::Rm) {
            return VI_ERROR_INV_SESSION;
        }
        // Refuses unknown bits, and a request for an exclusive and a shared lock at once; neither
        // lock, or VI_LOAD_CONFIG alone, is fine.
        if ((mode & ~(VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK | VI_LOAD_CONFIG)) != 0 ||
            (mode & (VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK)) == (VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK)) {
            return VI_ERROR_INV_ACC_MODE;
        }
        ViStatus status = VI_SUCCESS;
        sim::Controller* controller = lib.Resolve(name, &status);
        if (controller == nullptr) {
            return status;
        }
        // Asked once the name has led to a controller, so an invalid or unknown name never reaches
        // a fault set for opening.
        if (const ViStatus fault = controller->OpenFault(); fault != VI_SUCCESS) {
            note = "fault: viOpen";
            return fault;
        }
        if (vi == nullptr) {
            return VI_ERROR_USER_BUF;
        }
        Object object;
        object.kind = Object::Kind::Instr;
        object.rm = rm;
        object.controller = controller;
        // Drops VI_LOAD_CONFIG, which is no lock state; what remains is reported by
        // VI_ATTR_RSRC_LOCK_STATE.
        object.attrs.lockState = mode & (VI_EXCLUSIVE_LOCK | VI_SHARED_LOCK);
        *vi = lib.Add(std::move(object));
        line["session"] = *vi;
        // Notes the canonical name when the program used an alias or another spelling. name cannot
        // be null here, since Resolve refuses null.
        if (controller->name() != name) {
            note = "opened " + controller->name();
        }
        return VI_SUCCESS;
    });
}

ViStatus VI_FUNC viClose(ViObject object) {
    return sim::Run("viClose", [&](Library& lib, Line& line, std::string&) {
        line["session"] = object;
        // Closing VI_NULL is a warning in VISA and not an error, so it must be caught before the
        // lookup, which would not find it.
        if (object == VI_NULL) {
            return VI_WARN_NULL_OBJECT;
        }
        if (lib.Get(object) == nullptr) {
            return VI_ERROR_INV_OBJECT;
        }
        // Works for all kinds of object; for a manager this also ends its sessions and find lists,
        // whose handles then become invalid.
        lib.Remove(object);
        return VI_SUCCESS;
    });
}

ViStatus VI_FUNC viFindRsrc(ViSession rm, ViConstString expression, ViFindList* list,
                            ViUInt32* count, ViChar description[]) {
    return sim::Run("viFindRsrc", [&](Library& lib, Line& line, std::string&) {
        line["rm"] = rm;
        line["expression"] = expression == nullptr ? "" : expression;
        // The outputs are reset before the checks, so every failure leaves no list, a count of 0
        // and an empty description.
        if (list != nullptr) {
            *list = VI_NULL;
        }
        if (count != nullptr) {
            *count = 0;
        }
        sim::CopyOut(description, "");
        const Object* manager = lib.Get(rm);
        if (manager == nullptr || manager->kind != Object::Kind::Rm) {
            return VI_ERROR_INV_SESSION;
        }
        if (expression == nullptr) {
            return VI_ERROR_INV_EXPR;
        }
        // Compile gives nothing for an expression it cannot accept, which is reported differently
        // from a valid one that matches no resource.
        const std::optional<sim::ResourcePattern> pattern =
            sim::ResourcePattern::Compile(expression);
        if (!pattern) {
            return VI_ERROR_INV_EXPR;
        }
        Object found;
        found.kind = Object::Kind::Find;
        found.rm = rm;
        for (const std::string& name : lib.Names()) {
            if (pattern->Matches(name)) {
                found.found.push_back(name);
            }
        }
        // Noted before found is moved into the library, and also when it is empty, so the
        // transcript shows a search without matches.
        line["found"] = found.found;
        if (found.found.empty()) {
            return VI_ERROR_RSRC_NFOUND;
        }
        if (count != nullptr) {
            *count = static_cast<ViUInt32>(found.found.size());
        }
        sim::CopyOut(description, found.found.front());
        // The first name has just been handed out through description, so viFindNext starts with
        // the second.
        found.nextFound = 1;
        // The list is optional. Without it the caller still gets the count and the first name, and
        // no object is left to close.
        if (list != nullptr) {
            *list = lib.Add(std::move(found));
            line["list"] = *list;
        }
        return VI_SUCCESS;
    });
}

ViStatus VI_FUNC viFindNext(ViFindList list, ViChar description[]) {
    return sim::Run("viFindNext", [&](Library& lib, Line& line, std::string&) {
        line["list"] = list;
        sim::CopyOut(description, "");
        Object* found = lib.Get(list);
        // The handle must belong to a find list; a manager or an instrument session is refused.
        if (found == nullptr || found->kind != Object::Kind::Find) {
            return VI_ERROR_INV_OBJECT;
        }
        // The end of the list. The list stays open and keeps giving this answer until viClose, or
        // the closing of its manager, removes it.
        if (found->nextFound >= found->found.size()) {
            return VI_ERROR_RSRC_NFOUND;
        }
        // Advances the position stored in the object, so successive calls return successive names.
        const std::string& name = found->found[found->nextFound++];
        sim::CopyOut(description, name);
        line["resource"] = name;
        return VI_SUCCESS;
    });
}

ViStatus VI_FUNC viParseRsrcEx(ViSession rm, ViConstRsrc name, ViUInt16* intfType,
                               ViUInt16* intfNum, ViChar rsrcClass[], ViChar expandedName[],
                               ViChar aliasIfExists[]) {
    return sim::Run("viParseRsrcEx", [&](Library& lib, Line& line, std::string&) {
        return sim::ParseName(lib, line, rm, name, intfType, intfNum, rsrcClass, expandedName,
                              aliasIfExists);
    });
}

ViStatus VI_FUNC viParseRsrc(ViSession rm, ViConstRsrc name, ViUInt16* intfType,
                             ViUInt16* intfNum) {
    return sim::Run("viParseRsrc", [&](Library& lib, Line& line, std::string&) {
        // The older call has no text outputs; null makes CopyOut skip them, and the checks and the
        // transcript fields stay the same.
        return sim::ParseName(lib, line, rm, name, intfType, intfNum, nullptr, nullptr, nullptr);
    });
}

ViStatus VI_FUNC viGetAttribute(ViObject object, ViAttr attribute, void* value) {
    return sim::Run("viGetAttribute", [&](Library& lib, Line& line, std::string&) {
        line["session"] = object;
        line["attribute"] = sim::AttrName(attribute);
        const Object* target = lib.Get(object);
        if (target == nullptr) {
            return VI_ERROR_INV_OBJECT;
        }
        const sim::AttrInfo* info = sim::FindAttr(attribute);
        // A find list has no attributes here, and a manager has just those marked onRm. This check
        // also spares AttrValue from being asked for something the table does not know.
        if (info == nullptr || target->kind == Object::Kind::Find ||
            (target->kind == Object::Kind::Rm && !info->onRm)) {
            return VI_ERROR_NSUP_ATTR;
        }
        if (value == nullptr) {
            return VI_ERROR_USER_BUF;
        }
        std::uint64_t number = 0;
        std::string text;
        const ViStatus status = sim::AttrValue(*target, *info, &number, &text);
        if (status != VI_SUCCESS) {
            return status;
        }
        // The caller's variable is written only after AttrValue has succeeded, and by the width
        // from the table, because value carries no type of its own.
        sim::StoreValue(info->width, number, text, value);
        if (info->width == sim::Width::Text) {
            line["value"] = text;
        } else if (info->width == sim::Width::I16) {
            // Noted with its sign, so a commander address of 0xFFFF appears as -1 and not as
            // 65535.
            line["value"] = static_cast<std::int16_t>(static_cast<std::uint16_t>(number));
        } else {
            line["value"] = number;
        }
        return VI_SUCCESS;
    });
}

ViStatus VI_FUNC viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
    return sim::Run("viSetAttribute", [&](Library& lib, Line& line, std::string&) {
        line["session"] = object;
        line["attribute"] = sim::AttrName(attribute);
        // Noted before any check, so the transcript also shows values that were refused.
        line["value"] = value;
        Object* target = lib.Get(object);
        if (target == nullptr) {
            return VI_ERROR_INV_OBJECT;
        }
        const sim::AttrInfo* info = sim::FindAttr(attribute);
        if (info == nullptr || target->kind == Object::Kind::Find ||
            (target->kind == Object::Kind::Rm && !info->onRm)) {
            return VI_ERROR_NSUP_ATTR;
        }
        // Comes before the value is looked at, so a read-only attribute gives this error whatever
        // the value.
        if (!info->writable) {
            return VI_ERROR_ATTR_READONLY;
        }
        return sim::SetValue(*target, *info, value);
    });
}

ViStatus VI_FUNC viStatusDesc(ViObject object, ViStatus status, ViChar description[]) {
    return sim::Run("viStatusDesc", [&](Library&, Line& line, std::string&) {
        // The handle is noted but not looked up, so a status can be described even when no session
        // could be opened.
        line["session"] = object;
        line["of"] = sim::StatusHex(status);
        if (description == nullptr) {
            return VI_ERROR_USER_BUF;
        }
        if (const char* text = sim::StatusText(status)) {
            sim::CopyOut(description, text);
            return VI_SUCCESS;
        }
        char text[64];
        // An unknown code still produces a usable text along with the warning; the longest result
        // has 26 characters and fits easily.
        std::snprintf(text, sizeof text, "Unknown status 0x%08x.", static_cast<unsigned>(status));
        sim::CopyOut(description, text);
        return VI_WARN_UNKNOWN_STATUS;
    });
}

ViStatus VI_FUNC viWrite(ViSession vi, ViConstBuf buffer, ViUInt32 count, ViUInt32* returnCount) {
    return sim::Run("viWrite", [&](Library& lib, Line& line, std::string& note) {
        line["session"] = vi;
        if (returnCount != nullptr) {
            *returnCount = 0;
        }
        // A null buffer is accepted with a count of 0, because then nothing is read from it.
        if (buffer == nullptr && count > 0) {
            return VI_ERROR_USER_BUF;
        }
        // Noted before the session is checked, so the bytes of a write that fails there are kept
        // too.
        line["bytes"] = sim::Hex(buffer, count);
        line["count"] = count;
        ViStatus status = VI_SUCCESS;
        Object* object = sim::Instrument(lib, vi, &status);
        if (object == nullptr) {
            return status;
        }
        line["resource"] = object->controller->name();
        // sendEnd tells the controller whether the last byte ends the message or more will follow
        // in a later write.
        const sim::IoResult result =
            object->controller->Write(buffer, count, object->attrs.sendEnd);
        // Marks this session alone; other sessions on the same controller keep their own flag.
        object->lost = result.connectionLost;
        note = result.note;
        // failure goes to stderr for the person running the simulator, apart from the status that
        // the program receives.
        if (!result.failure.empty()) {
            std::fprintf(stderr, "tessel-sim-visa: %s: %s\n", object->controller->name().c_str(),
                         result.failure.c_str());
        }
        if (returnCount != nullptr) {
            *returnCount = static_cast<ViUInt32>(result.transferred);
        }
        // The count is reported whatever the status, so a write that fails part-way shows how much
        // was taken.
        line["returnCount"] = result.transferred;
        return result.status;
    });
}

ViStatus VI_FUNC viRead(ViSession vi, ViBuf buffer, ViUInt32 count, ViUInt32* returnCount) {
    return sim::Run("viRead", [&](Library& lib, Line& line, std::string& note) {
        line["session"] = vi;
        line["count"] = count;
        if (returnCount != nullptr) {
            *returnCount = 0;
        }
        // As in viWrite, a null buffer is allowed when no byte is asked for.
        if (buffer == nullptr && count > 0) {
            return VI_ERROR_USER_BUF;
        }
        ViStatus status = VI_SUCCESS;
        Object* object = sim::Instrument(lib, vi, &status);
        if (object == nullptr) {
            return status;
        }
        line["resource"] = object->controller->name();
        const sim::SessionAttrs& attrs = object->attrs;
        // The termination character has an effect only while it is enabled in this session, so
        // both settings go along.
        sim::IoResult result =
            object->controller->Read(buffer, count, attrs.termCharEnabled, attrs.termChar);
        note = result.note;
        const std::size_t n = result.transferred;
        // With END suppressed only the termination character ends a read; the message's
        // end then leaves the read waiting until its time-out.
        if (result.status == VI_SUCCESS && attrs.suppressEnd) {
            // Example: with 0x0A enabled, a message "5\n" that ended with VI_SUCCESS is reported
            // as VI_SUCCESS_TERM_CHAR, and "5" as a time-out. The test n > 0 guards the access to
            // the last byte.
            const bool atTerm = attrs.termCharEnabled && n > 0 && buffer[n - 1] == attrs.termChar;
            result.status = atTerm ? VI_SUCCESS_TERM_CHAR : VI_ERROR_TMO;
        }
        if (returnCount != nullptr) {
            *returnCount = static_cast<ViUInt32>(n);
        }
        // Data that arrived is noted and counted even when the status is an error, since the bytes
        // are already in the caller's buffer.
        line["bytes"] = sim::Hex(buffer, n);
        line["returnCount"] = n;
        return result.status;
    });
}

ViStatus VI_FUNC viClear(ViSession vi) {
    return sim::Run("viClear", [&](Library& lib, Line& line, std::string& note) {
        line["session"] = vi;
        ViStatus status = VI_SUCCESS;
        Object* object = sim::Instrument(lib, vi, &status);
        if (object == nullptr) {
            return status;
        }
        line["resource"] = object->controller->name();
        // Clear returns a note and no status, so once the session is valid the call succeeds.
        note = object->controller->Clear();
        return VI_SUCCESS;
    });
}

ViStatus VI_FUNC viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    return sim::Run("viDisableEvent", [&](Library& lib, Line& line, std::string&) {
        const ViStatus status = sim::CheckEventCall(lib, vi, eventType, mechanism, line);
        // No event is ever enabled, so every one is already disabled.
        return status == VI_SUCCESS ? VI_SUCCESS_EVENT_DIS : status;
    });
}

ViStatus VI_FUNC viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism) {
    return sim::Run("viDiscardEvents", [&](Library& lib, Line& line, std::string&) {
        const ViStatus status = sim::CheckEventCall(lib, vi, eventType, mechanism, line);
        // With no event ever enabled the queue is empty, so there is nothing to discard and the
        // call says so with a success code.
        return status == VI_SUCCESS ? VI_SUCCESS_QUEUE_EMPTY : status;
    });
}

ViStatus VI_FUNC viIn8(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt8* value) {
    // The type of value selects the width, so In needs no further argument to tell the two calls
    // apart.
    return sim::In("viIn8", vi, space, offset, value);
}

ViStatus VI_FUNC viIn16(ViSession vi, ViUInt16 space, ViBusAddress offset, ViUInt16* value) {
    return sim::In("viIn16", vi, space, offset, value);
}

} // extern "C"
