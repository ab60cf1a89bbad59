#pragma once
// A caller waiting for the session: told 1 when a session id is available, 0 when none is to
// be had.
class MCheckSession {
public:
    virtual ~MCheckSession() = default;
    virtual void ResponseCallBack(unsigned flag) = 0;
};
