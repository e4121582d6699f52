#pragma once
// Runs an opened service's command and writes its output onto the stream.
#include <cstddef>

#include "devsim/adb_stream.h"
#include "devsim/device.h"
#include "devsim/service_request.h"

namespace devsim {

// Returns when the command ended or the stream closed; the caller closes the stream.
void serve_request(const ServiceRequest& request, Device& device, AdbStream& stream,
                   std::size_t max_payload);

}  // namespace devsim
