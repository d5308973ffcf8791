#pragma once

// An environment variable set (or, with a null value, removed) for as long as the object lives,
// and put back as it was when it goes, so that one case's setting never leaks into the next.

#include <QByteArray>
#include <QtGlobal>

class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : mName(name), mHad(qEnvironmentVariableIsSet(name)), mOld(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (mHad)
            qputenv(mName, mOld);
        else
            qunsetenv(mName);
    }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    const char* mName;
    bool mHad;
    QByteArray mOld;
};
