// Thin wrapper shared by the two device functions: the logic lives in the database functions
// of the same name (migrations/0004_device_functions.sql), which read the caller from the
// verified token. This file only forwards the caller's own token and turns the database's
// answer into the HTTP reply the program reads.
import { createClient } from "npm:@supabase/supabase-js@2";

const jsonHeaders = { "content-type": "application/json" };

function reply(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), { status, headers: jsonHeaders });
}

// A refusal raised with SQLSTATE PTnnn answers status nnn; anything else is a server fault.
function statusOf(code: string | undefined): number {
  const match = /^PT([1-5][0-9][0-9])$/.exec(code ?? "");
  return match ? Number(match[1]) : 500;
}

export async function callDeviceFunction(
  request: Request,
  rpcName: string,
  argumentsOf: (body: Record<string, unknown>) => Record<string, unknown>,
  failureText: string,
): Promise<Response> {
  if (request.method !== "POST") return reply(405, { error: "Use POST." });
  const authorization = request.headers.get("authorization") ?? "";
  if (!authorization.startsWith("Bearer ")) return reply(401, { error: "Sign in first." });

  let body: Record<string, unknown> = {};
  try {
    const parsed = await request.json();
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) body = parsed;
  } catch {
    return reply(400, { error: "The request is not JSON." });
  }

  // The caller's token, not the service key: the database sees the verified claims.
  const client = createClient(Deno.env.get("SUPABASE_URL")!, Deno.env.get("SUPABASE_ANON_KEY")!, {
    global: { headers: { Authorization: authorization } },
    auth: { persistSession: false, autoRefreshToken: false },
  });
  const { data, error } = await client.rpc(rpcName, argumentsOf(body));
  if (error) {
    const status = statusOf(error.code);
    return reply(status, { error: status === 500 ? failureText : error.message });
  }
  return reply(200, data);
}

export function textOf(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}
