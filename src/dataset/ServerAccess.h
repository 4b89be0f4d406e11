#pragma once

namespace db
{
class Attachment;
}

namespace dataset
{

// Leaves a dataset's operation at once: the reason was already told to the user.
struct Abandoned {
};

// The connection, attached again first if an earlier loss dropped it; throws Abandoned when
// that fails (the reconnection told why).
db::Attachment &attached(db::Attachment &connection);

} // namespace dataset
