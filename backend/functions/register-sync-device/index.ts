// POST {deviceFingerprint, platform} -> 200 {orgId, deviceId, series, orgCreated} | {error}
import { callDeviceFunction, textOf } from "../_shared/call_device_function.ts";

Deno.serve((request) =>
  callDeviceFunction(
    request,
    "register_sync_device",
    (body) => ({
      device_fingerprint: textOf(body.deviceFingerprint),
      platform: textOf(body.platform) ?? "desktop",
    }),
    "Could not enable sync. Try again.",
  )
);
