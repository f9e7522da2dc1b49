-- Who may read and write what. The platform verifies the caller's token and hands its claims
-- to each statement in the setting request.jwt.claims. A row is reachable only when its org_id
-- is the token's org_id claim and the token's user (sub) is an active member of that shop: the
-- claim routes, the membership decides, so a stale or forged claim reaches nothing.

create function tarsin_private.request_claim(claim text) returns text
language sql stable
set search_path = ''
as $$
    select nullif(nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> claim, '')
$$;

create function tarsin_private.as_uuid(value text) returns uuid
language sql immutable
set search_path = ''
as $$
    select case
        when value ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
            then value::uuid
    end
$$;

create function tarsin_private.request_user_id() returns uuid
language sql stable
set search_path = ''
as $$ select tarsin_private.as_uuid(tarsin_private.request_claim('sub')) $$;

-- Security definer: it reads the membership that the caller's own rules hide.
create function tarsin_private.request_org_id() returns uuid
language sql stable security definer
set search_path = ''
as $$
    select m.org_id
    from public.org_members m
    join public.orgs o on o.id = m.org_id
    where m.org_id = tarsin_private.as_uuid(tarsin_private.request_claim('org_id'))
      and m.user_id = tarsin_private.request_user_id()
      and m.status = 'active'
      and m.deleted_at_ms is null
      and o.deleted_at_ms is null
$$;

grant usage on schema tarsin_private to authenticated;
revoke all on all functions in schema tarsin_private from public;
grant execute on function tarsin_private.request_claim(text), tarsin_private.as_uuid(text),
    tarsin_private.request_user_id(), tarsin_private.request_org_id() to authenticated;

-- The shop's own description: readable by its members, written only by the device functions.
do $$
declare
    t text;
begin
    foreach t in array array['orgs', 'org_members', 'devices'] loop
        execute format('alter table public.%I enable row level security', t);
        execute format('revoke all on table public.%I from public, anon, authenticated', t);
        execute format('grant select on table public.%I to authenticated', t);
        execute format('create policy %I on public.%I for select to authenticated using (%s = (select tarsin_private.request_org_id()))',
                       t || '_of_own_shop', t, case when t = 'orgs' then 'id' else 'org_id' end);
    end loop;
end;
$$;

-- The mirrored tables: members read and write their own shop's rows and nothing else. An
-- upsert onto another shop's uuid fails the update rule and is refused (42501).
do $$
declare
    t text;
begin
    foreach t in array array['company_profile', 'parties', 'items', 'invoices', 'invoice_lines',
                             'business_payments', 'stock_movements', 'expense_categories',
                             'expenses', 'documents', 'document_lines', 'document_charges',
                             'document_links', 'fy_closures', 'invoice_charges'] loop
        execute format('alter table public.%I enable row level security', t);
        execute format('revoke all on table public.%I from public, anon, authenticated', t);
        execute format('grant select, insert, update, delete on table public.%I to authenticated', t);
        execute format('create policy %I on public.%I for all to authenticated using (org_id = (select tarsin_private.request_org_id())) with check (org_id = (select tarsin_private.request_org_id()))',
                       t || '_of_own_shop', t);
    end loop;
end;
$$;
