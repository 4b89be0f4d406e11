#pragma once

#include <QString>

namespace db
{
class Attachment;
class DbError;
} // namespace db

namespace dataset
{

// What a command that reads or writes the archive outside a dataset does around its work, as
// the datasets do themselves: the archive is attached again first when an earlier loss dropped
// it; a connection lost meanwhile is dropped, so that the next command of any kind attaches
// again, and told once; any other error of the archive is told in words of the program's.
class CommandGuard
{
public:
    // False when the archive could not be attached again (the failure is already told).
    static bool attach(db::Attachment &connection);
    // The words for `error`, met by a command on `connection`.
    static QString text(db::Attachment &connection, const db::DbError &error);
    // The same words, in a box.
    static void tell(db::Attachment &connection, const db::DbError &error);
};

} // namespace dataset
