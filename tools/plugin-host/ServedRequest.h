#pragma once

#include "HostRequest.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <variant>

class IPluginObjectBase;
struct RequestSenderInfo;

// Why a request sent over HTTP has no reply to show.
struct Unanswered
{
    // The plug-in threw out of Request (and had not replied), rather than
    // staying silent past the time-out.
    bool threw = false;
    QString reason;
};

// Sends one request into the plug-in and waits, on the caller's thread, up
// to `timeout` for its first reply, which comes on the tunnel's thread, and
// gives it as the line plugin-host prints. The reply function keeps what it
// reports to alive by itself: a reply after the time-out, or a second one,
// lands there and is dropped with it; the caller has moved on.
std::variant<QByteArray, Unanswered> sendAndWait(IPluginObjectBase &plugin,
                                                 const HostRequest &request,
                                                 const RequestSenderInfo &sender,
                                                 std::chrono::milliseconds timeout);
