-- The shops (organisations), who belongs to them and which computers sync them.
-- Times are UTC milliseconds, as on the devices.

create schema if not exists tarsin_private;
revoke all on schema tarsin_private from public;

create function tarsin_private.now_ms() returns bigint
language sql volatile
set search_path = ''
as $$ select (extract(epoch from clock_timestamp()) * 1000)::bigint $$;

create table public.orgs (
    id uuid primary key default gen_random_uuid(),
    name text not null default '',
    owner_user_id uuid not null,
    -- Set while a turned-off shop's cloud copy is kept; the purge removes the shop after it.
    purge_at_ms bigint,
    created_at_ms bigint not null default tarsin_private.now_ms(),
    updated_at_ms bigint not null default tarsin_private.now_ms(),
    deleted_at_ms bigint
);

create table public.org_members (
    id uuid primary key default gen_random_uuid(),
    org_id uuid not null references public.orgs (id) on delete cascade,
    user_id uuid not null,
    role text not null default 'owner',
    is_owner bigint not null default 0 check (is_owner in (0, 1)),
    status text not null default 'active' check (status in ('invited', 'active', 'removed')),
    invited_email text,
    invited_at_ms bigint,
    accepted_at_ms bigint,
    capabilities text,
    created_at_ms bigint not null default tarsin_private.now_ms(),
    updated_at_ms bigint not null default tarsin_private.now_ms(),
    deleted_at_ms bigint,
    unique (org_id, user_id)
);
create index org_members_user_id on public.org_members (user_id);

create table public.devices (
    id uuid primary key default gen_random_uuid(),
    org_id uuid not null references public.orgs (id) on delete cascade,
    user_id uuid not null,
    device_fingerprint text not null check (device_fingerprint <> ''),
    platform text not null default 'desktop',
    -- Empty for the main series, else one capital letter; never handed to two devices of a shop,
    -- since a series is a declared GST document series.
    series text not null default '' check (series ~ '^[A-Z]?$'),
    doc_type text,
    created_at_ms bigint not null default tarsin_private.now_ms(),
    updated_at_ms bigint not null default tarsin_private.now_ms(),
    -- Set when the device turned sync off; the row stays so that its series is never reused.
    deleted_at_ms bigint,
    unique (org_id, device_fingerprint),
    unique (org_id, series)
);
