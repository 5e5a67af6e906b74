// One configuration session at a time: the session state is module-wide.
#pragma once

// Marks a session as running for its lifetime. ok() is false when another session was running
// already; that scope then touches nothing.
class CfgSessionScope {
public:
    CfgSessionScope();
    ~CfgSessionScope();
    CfgSessionScope(const CfgSessionScope&) = delete;
    CfgSessionScope& operator=(const CfgSessionScope&) = delete;

    bool ok() const { return owner_; }

private:
    bool owner_;
};
