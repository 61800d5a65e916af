#pragma once

#include <QEventLoop>
#include <functional>

namespace pelora {

// Runs `work` on a worker thread and returns when it is done, rethrowing what it threw.
// Meanwhile the calling user-interface thread handles the events `flags` lets through, so its
// windows stay painted; `work` must not touch widgets.
void RunOnWorkerThread(const std::function<void()>& work,
                       QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// As RunOnWorkerThread. Meanwhile the calling user-interface thread keeps handling events except
// user input: the windows stay painted and the busy animation runs, but no other command can start.
// Call it on the user-interface thread with the busy page shown (TSizeF::ShowBusyAnimation); `work`
// must not touch widgets.
void RunWhileBusy(const std::function<void()>& work);

}  // namespace pelora
