// POST {deviceFingerprint, retention} -> 200 {retention, purgeAtMs, remainingDevices} | {error}
import { callDeviceFunction, textOf } from "../_shared/call_device_function.ts";

Deno.serve((request) =>
  callDeviceFunction(
    request,
    "unlink_sync_device",
    (body) => ({
      device_fingerprint: textOf(body.deviceFingerprint),
      retention: textOf(body.retention),
    }),
    "Could not turn off sync. Try again.",
  )
);
