#pragma once

namespace tarsin {

// How many jobs the databases' workers have been given and not yet finished: the screens'
// reads and writes, queued or running. Background work (a backup) stands aside while there are
// any. Any thread may ask.
int workerJobsUnderWay();

} // namespace tarsin
