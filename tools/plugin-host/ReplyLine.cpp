/*
 * Writes one reply as a single JSON line with its keys in a fixed order. The data is appended in
 * place instead of going through compact().
 */
#include "ReplyLine.h"

#include "JsonValues.h"

QByteArray replyLine(const QString &command, const ReplyCollector::Reply &reply)
{
    using JsonValues::compact;
    QByteArray line;
    line += "{\"command\": " + compact(command);
    line += ", \"flag\": " + compact(reply.flag);
    line += ", \"code\": " + compact(reply.code);
    line += ", \"text\": " + compact(reply.text);
    line += ", \"data\": ";
    JsonValues::appendReplyData(line, reply.data);
    line += '}';
    return line;
}
