/*
 * Stands in for the root navigator: the public flags decide whether it is ready or throws, and it
 * records each readiness check and each location it accepts.
 */
#pragma once

#include "features/notifications/services/root_navigation.h"

#include <QStringList>

#include <stdexcept>

// A root navigator that the test builds when it likes.
class FakeNavigation : public olvex::RootNavigation {
public:
    bool ready = true;
    bool refuses = false;
    mutable int looks = 0;
    QStringList visited;

    bool isReady() const override
    {
        ++looks;
        return ready;
    }
    void go(const QString &location) override
    {
        if (refuses)
            throw std::runtime_error("no such route");
        visited.append(location);
    }
};
