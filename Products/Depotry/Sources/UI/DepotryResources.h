#pragma once

// The resources compiled into the client library: registered once, before
// the first use, since a static library's initialisers are not linked in.
namespace DepotryResources {
void Register();
}
