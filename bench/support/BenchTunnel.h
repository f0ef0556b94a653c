#pragma once

#include "IKoltTunnelClient.h"

#include <QString>

// A tunnel that is always connected and answers from the benchmark's own
// texts: each benchmark gives only its SendRequest.
class BenchTunnel : public IKoltTunnelClient
{
public:
    bool IsConnected() const override { return true; }
    void *GetClientID() override { return this; }
    QString GetServerAddress() const override { return QStringLiteral("bench"); }
};
