#pragma once

namespace db
{
class Attachment;
}

// The engine chooses its plans on each index's selectivity, which it computes when an index is
// built and never again by itself: an archive filled after its creation keeps the figures of an
// empty one, and the statistics then read every line of the year instead of the date's index.
namespace StatisticheIndici
{

// Computes the selectivity of every active index of the archive again, and commits. Gives how
// many indexes were refreshed.
int aggiorna(db::Attachment &archivio);

} // namespace StatisticheIndici
