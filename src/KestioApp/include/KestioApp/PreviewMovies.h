#pragma once

#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioPresentation/StudioValues.h>
#include <KestioRendering/RenderedMovie.h>

#include <QCoro/QCoroTask>

namespace kestio {

// The preview of a rendered movie as the studio controller takes it: its item makes
// players over the movie, and its export writes the movie off the main thread. Main
// thread; the movie is shared by the item, its players and the export.
MoviePreview makeMoviePreview(RenderedMovie movie);

// The studio controller's movie builder: renders the take and timeline on the thread pool
// and makes the preview of the result. Main thread; fails as RenderedMovie::build does.
QCoro::Task<MoviePreview> buildMoviePreview(DemoTake take, EditTimeline timeline);

} // namespace kestio
