#pragma once

#include "app/update_check.h"
#include "app/update_check_source.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <QUrl>

namespace tarsin {

// The build's feed and download page; both empty unless the build that publishes the feed
// sets them (TARSIN_UPDATE_FEED_URL, TARSIN_DOWNLOAD_PAGE_URL).
QUrl updateFeedUrl();
QUrl downloadPageUrl();

// True when this build has a feed to ask.
extern const Provider<bool> updateCheckEnabledProvider;
extern const Provider<UpdateSource> updateSourceProvider;
// Computed once, on first read: quiet, never an error.
extern const Provider<LiveValue<UpdateStatus>> updateStatusProvider;

} // namespace tarsin
