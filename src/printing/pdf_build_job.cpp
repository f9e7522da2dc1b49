#include "printing/pdf_build_job.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace tarsin {

QFuture<QByteArray> runPdfBuild(std::function<QByteArray()> build)
{
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    (void)QtConcurrent::run([promise, build = std::move(build)] {
        try {
            promise->addResult(build());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace tarsin
