#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

/// A fixed number of workers that accept a task only while one of them is idle.
/// One thread, the owner's, schedules and waits.
template <typename Task>
class thread_pool {
public:
    /// Keeps a scope from being left, even by an exception, while a task may still use its data.
    class ScopeGuard {
    public:
        explicit ScopeGuard(thread_pool& pool) : _pool(pool) {}
        ~ScopeGuard() { _pool.drain(); }
        ScopeGuard(const ScopeGuard&) = delete;
        ScopeGuard& operator=(const ScopeGuard&) = delete;

    private:
        thread_pool& _pool;
    };

    explicit thread_pool(unsigned workerCount) : _workerCount(workerCount), _idle(workerCount)
    {
        try {
            while (_threads.size() < _workerCount)
                _threads.emplace_back(&thread_pool::pool_main, this);
        } catch (...) {
            stop();
            throw;
        }
    }

    /// Running tasks finish; those that no worker has taken yet never run.
    ~thread_pool() { stop(); }

    /// Drops the task, without notice, when no worker is idle: `wait` before scheduling again.
    template <typename Callable>
    void schedule(Callable&& task)
    {
        {
            const std::lock_guard lock(_mutex);
            if (_idle == 0)
                return;
            _tasks.emplace_back(std::forward<Callable>(task));
            --_idle;
        }
        _workAvailable.notify_one();
    }

    /// Returns when every accepted task has ended. Throws if one has thrown since the last wait.
    void wait()
    {
        if (!drain())
            throw std::runtime_error("thread_pool: pool_main() error!");
    }

    /// Like `wait`, but answers false in place of throwing.
    bool drain() noexcept
    {
        std::unique_lock lock(_mutex);
        _taskDone.wait(lock, [this] { return !_running || _idle == _workerCount; });
        return !std::exchange(_failed, false);
    }

private:
    void pool_main()
    {
        std::unique_lock lock(_mutex);
        while (true) {
            _workAvailable.wait(lock, [this] { return !_running || !_tasks.empty(); });
            if (!_running)
                return;
            Task task = std::move(_tasks.front());
            _tasks.pop_front();

            lock.unlock();
            const bool succeeded = run(std::move(task));
            lock.lock();

            _failed |= !succeeded;
            ++_idle;
            _taskDone.notify_one();
        }
    }

    static bool run(Task task) noexcept
    {
        try {
            task();
            return true;
        } catch (...) {
            return false;
        }
    }

    void stop()
    {
        {
            const std::lock_guard lock(_mutex);
            _running = false;
        }
        _workAvailable.notify_all();
        for (std::thread& thread : _threads)
            thread.join();
    }

    const unsigned _workerCount;
    std::vector<std::thread> _threads;

    std::mutex _mutex; ///< Guards everything below.
    std::condition_variable _workAvailable;
    std::condition_variable _taskDone;
    std::deque<Task> _tasks;
    unsigned _idle; ///< A task holds a worker from its acceptance until it has run.
    bool _running = true;
    bool _failed = false;
};
