/*
 * Builds a page from its route and location, and lets a kept page take over the values of a newly
 * built one.
 */
#include "route_page.h"

#include "page_stack.h"
#include "router.h"

namespace olvex {

// m_context is declared before m_arguments, so the arguments function reads the filled context.
RoutePage::RoutePage(Router *router, QString key, const RouteDef &route, RouteContext context, bool shell)
    : m_router(router)
    , m_key(std::move(key))
    , m_title(route.title)
    , m_page(route.page)
    , m_transition(route.transition)
    , m_context(std::move(context))
    , m_arguments(route.arguments ? route.arguments(m_context) : QVariantMap())
    , m_pages(shell ? new PageStack(this) : nullptr)
{
}

RoutePage::~RoutePage() = default;

void RoutePage::takeValuesOf(const RoutePage &other)
{
    m_router = other.m_router;
    m_context = other.m_context;
    m_arguments = other.m_arguments;
    emit changed();
}

} // namespace olvex
