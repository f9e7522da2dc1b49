-- The logic of the two device functions and of the token's org_id claim. The functions run as
-- their owner (they write the tables the callers may only read) and take the caller from the
-- verified token's sub claim, never from their arguments. Their refusals carry SQLSTATE PTnnn,
-- which the platform's REST layer answers with HTTP status nnn.

-- The shop the user works in: the one they own first, else the oldest membership.
create function tarsin_private.member_org_id(member uuid) returns uuid
language sql stable
set search_path = ''
as $$
    select m.org_id
    from public.org_members m
    join public.orgs o on o.id = m.org_id
    where m.user_id = member
      and m.status = 'active'
      and m.deleted_at_ms is null
      and o.deleted_at_ms is null
    order by m.is_owner desc, m.created_at_ms, m.org_id
    limit 1
$$;

create function tarsin_private.clean_fingerprint(device_fingerprint text) returns text
language plpgsql immutable
set search_path = ''
as $$
declare
    cleaned text := btrim(coalesce(device_fingerprint, ''));
begin
    if cleaned = '' then
        raise exception 'The device identifier is missing.' using errcode = 'PT400';
    end if;
    if length(cleaned) > 200 then
        raise exception 'The device identifier is too long.' using errcode = 'PT400';
    end if;
    return cleaned;
end;
$$;

-- Answers orgId, deviceId, series and orgCreated. The first device of a new shop creates it
-- and keeps the main series (empty); each further device gets the letter after the highest
-- one the shop has handed out; a device registering again keeps the series it had.
create function public.register_sync_device(device_fingerprint text, platform text default 'desktop')
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    caller uuid := tarsin_private.request_user_id();
    fingerprint text := tarsin_private.clean_fingerprint(device_fingerprint);
    device_platform text := left(coalesce(nullif(btrim(platform), ''), 'desktop'), 40);
    now_ms bigint := tarsin_private.now_ms();
    shop uuid;
    created boolean := false;
    device public.devices%rowtype;
    highest text;
    next_series text;
begin
    if caller is null then
        raise exception 'Sign in first.' using errcode = 'PT401';
    end if;

    -- Two first registrations of one user at once must not make two shops.
    perform pg_advisory_xact_lock(hashtextextended('tarsin.register:' || caller::text, 0));
    shop := tarsin_private.member_org_id(caller);
    if shop is null then
        insert into public.orgs (name, owner_user_id, created_at_ms, updated_at_ms)
        values (coalesce(tarsin_private.request_claim('email'), ''), caller, now_ms, now_ms)
        returning id into shop;
        insert into public.org_members (org_id, user_id, role, is_owner, status, invited_email,
                                        accepted_at_ms, created_at_ms, updated_at_ms)
        values (shop, caller, 'owner', 1, 'active', tarsin_private.request_claim('email'),
                now_ms, now_ms, now_ms);
        created := true;
    end if;

    -- Devices of one shop registering at once take their letters one after another.
    perform 1 from public.orgs where id = shop for update;
    update public.orgs set purge_at_ms = null, updated_at_ms = now_ms
    where id = shop and purge_at_ms is not null;

    select * into device from public.devices d
    where d.org_id = shop and d.device_fingerprint = fingerprint;
    if found then
        update public.devices
        set deleted_at_ms = null, user_id = caller, platform = device_platform,
            updated_at_ms = now_ms
        where id = device.id;
        next_series := device.series;
    else
        if not exists (select 1 from public.devices d where d.org_id = shop) then
            next_series := '';
        else
            select max(d.series) into highest from public.devices d
            where d.org_id = shop and d.series <> '';
            if highest is null then
                next_series := 'A';
            elsif highest = 'Z' then
                raise exception 'This shop has no device series left. Turn sync off on a device you no longer use and contact support.'
                    using errcode = 'PT409';
            else
                next_series := chr(ascii(highest) + 1);
            end if;
        end if;
        insert into public.devices (org_id, user_id, device_fingerprint, platform, series,
                                    created_at_ms, updated_at_ms)
        values (shop, caller, fingerprint, device_platform, next_series, now_ms, now_ms)
        returning * into device;
    end if;

    return jsonb_build_object('orgId', shop::text, 'deviceId', device.id::text,
                              'series', next_series, 'orgCreated', created);
end;
$$;

-- Answers retention, purgeAtMs and remainingDevices, saying what became of the cloud copy.
-- While another device of the shop still syncs, the copy is theirs too and stays whatever
-- the retention asked ("kept_for_other_devices"). For the last device, "delete_now" removes
-- the shop and every row of it at once; "keep_30_days" keeps them until purgeAtMs.
create function public.unlink_sync_device(device_fingerprint text, retention text)
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
declare
    caller uuid := tarsin_private.request_user_id();
    fingerprint text := tarsin_private.clean_fingerprint(device_fingerprint);
    now_ms bigint := tarsin_private.now_ms();
    claimed uuid := tarsin_private.request_org_id();
    shop uuid;
    device_id uuid;
    remaining bigint;
    purge_at bigint;
begin
    if caller is null then
        raise exception 'Sign in first.' using errcode = 'PT401';
    end if;
    if retention is null or retention not in ('keep_30_days', 'delete_now') then
        raise exception 'Unknown retention "%".', coalesce(retention, '') using errcode = 'PT400';
    end if;

    -- The token's shop when the caller belongs to it, else the caller's own shop.
    shop := coalesce(claimed, tarsin_private.member_org_id(caller));
    if shop is null then
        raise exception 'This device is not linked to a shop.' using errcode = 'PT404';
    end if;
    perform 1 from public.orgs where id = shop for update;

    update public.devices
    set deleted_at_ms = now_ms, updated_at_ms = now_ms
    where org_id = shop and devices.device_fingerprint = fingerprint and deleted_at_ms is null
    returning id into device_id;
    if device_id is null then
        raise exception 'This device is not linked to your shop.' using errcode = 'PT404';
    end if;

    select count(*) into remaining from public.devices d
    where d.org_id = shop and d.deleted_at_ms is null;
    if remaining > 0 then
        return jsonb_build_object('retention', 'kept_for_other_devices', 'purgeAtMs', null,
                                  'remainingDevices', remaining);
    end if;

    if retention = 'delete_now' then
        delete from public.orgs where id = shop;
        return jsonb_build_object('retention', 'delete_now', 'purgeAtMs', null,
                                  'remainingDevices', 0);
    end if;

    purge_at := now_ms + 30::bigint * 24 * 60 * 60 * 1000;
    update public.orgs set purge_at_ms = purge_at, updated_at_ms = now_ms where id = shop;
    return jsonb_build_object('retention', 'keep_30_days', 'purgeAtMs', purge_at,
                              'remainingDevices', 0);
end;
$$;

-- Run daily by the platform's scheduler: removes the kept shops whose time is up and that no
-- device has come back to. Answers how many shops were removed.
create function tarsin_private.purge_expired_orgs(at_ms bigint default null) returns bigint
language plpgsql volatile
set search_path = ''
as $$
declare
    removed bigint;
begin
    delete from public.orgs o
    where o.purge_at_ms is not null
      and o.purge_at_ms <= coalesce(at_ms, tarsin_private.now_ms())
      and not exists (select 1 from public.devices d where d.org_id = o.id and d.deleted_at_ms is null);
    get diagnostics removed = row_count;
    return removed;
end;
$$;

-- The platform's access-token hook: every token issued carries the user's shop as the claim
-- org_id, and a token of a user without a shop carries none.
create function public.custom_access_token_hook(event jsonb) returns jsonb
language plpgsql stable security definer
set search_path = ''
as $$
declare
    claims jsonb := coalesce(event -> 'claims', '{}'::jsonb);
    shop uuid := tarsin_private.member_org_id(tarsin_private.as_uuid(event ->> 'user_id'));
begin
    if shop is null then
        claims := claims - 'org_id';
    else
        claims := jsonb_set(claims, '{org_id}', to_jsonb(shop::text));
    end if;
    return jsonb_set(event, '{claims}', claims);
end;
$$;

revoke all on function public.register_sync_device(text, text), public.unlink_sync_device(text, text),
    public.custom_access_token_hook(jsonb), tarsin_private.member_org_id(uuid),
    tarsin_private.clean_fingerprint(text), tarsin_private.purge_expired_orgs(bigint)
    from public, anon, authenticated;
grant execute on function public.register_sync_device(text, text),
    public.unlink_sync_device(text, text) to authenticated;
grant execute on function public.custom_access_token_hook(jsonb) to supabase_auth_admin;
