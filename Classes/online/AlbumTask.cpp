/*
 * Makes album cover tasks with caching switched on from the start.
 */
#include "online/AlbumTask.h"

std::shared_ptr<AlbumTask> AlbumTask::create() {
    auto task = std::shared_ptr<AlbumTask>(new AlbumTask());
    task->setCache(true);
    return task;
}
