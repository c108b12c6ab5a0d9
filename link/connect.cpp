/*
 * Runs the connection steps in order, each early return leaving the outcome reached so far.
 * NoAdapter is the default, so a failed open needs no assignment of its own.
 */
#include "link/connect.h"

#include "link/reports.h"

namespace tmv14 {

ConnectResult ConnectGateway(Adapter& adapter, const ScanProgress& progress, ScanRange range) {
    ConnectResult result;
    result.handle = adapter.OpenAdapter();
    adapter.SetAdapterReadTimeout(result.handle, ConnectReadTimeoutMs);
    if (!result.handle) {
        return result;
    }
    if (adapter.CountAdapters() != 1) {
        result.outcome = ConnectOutcome::TooManyAdapters;
        return result;
    }
    EnableI2C(adapter, result.handle);
    const GatewayScan scan = ScanForGateway(adapter, result.handle, progress, range);
    result.gateway = scan.gateway;
    // Loss is tested first, so a scan cut short by an unplug is not reported as NoGateway.
    if (scan.adapterGone) {
        result.outcome = ConnectOutcome::AdapterLost;
    } else {
        result.outcome = result.gateway ? ConnectOutcome::Connected : ConnectOutcome::NoGateway;
    }
    return result;
}

}  // namespace tmv14
