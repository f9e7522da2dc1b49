-- Devices converge on the newer version of each row. A row's version is its updated_at_ms,
-- then the id of the device that wrote it (updated_by_device) when two times are equal; a write
-- whose version is not newer than the stored one changes nothing, so the devices pull the
-- stored row and settle on it. Rows are keyed by shop and uuid: the devices' upserts name that
-- pair, and one shop's uuid never reaches another shop's row. Money accounts, their own
-- movements and the settlements of advances are mirrored too, with the payment's account and
-- deposit account and an expense's account, so that money moves whole between devices.

do $$
declare
    t text;
begin
    foreach t in array array['company_profile', 'parties', 'items', 'invoices', 'invoice_lines',
                             'business_payments', 'stock_movements', 'expense_categories',
                             'expenses', 'documents', 'document_lines', 'document_charges',
                             'document_links', 'fy_closures', 'invoice_charges'] loop
        execute format('alter table public.%I add column updated_by_device text', t);
        execute format('alter table public.%I drop constraint %I', t, t || '_pkey');
        execute format('alter table public.%I add primary key (org_id, uuid)', t);
    end loop;
end;
$$;

alter table public.business_payments
    add column account_uuid text,
    add column cheque_deposit_account_uuid text;
alter table public.expenses add column account_uuid text;

create table public.money_accounts (
    uuid text not null,
    org_id uuid not null references public.orgs (id) on delete cascade,
    kind text,
    display_name text,
    bank_name text,
    account_number_last4 text,
    ifsc text,
    upi_id text,
    opening_balance_paise bigint,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint,
    updated_by_device text,
    primary key (org_id, uuid),
    check (uuid <> '')
);

create table public.account_transactions (
    uuid text not null,
    org_id uuid not null references public.orgs (id) on delete cascade,
    txn_type text,
    account_uuid text,
    counter_account_uuid text,
    amount_paise bigint,
    txn_date_ms bigint,
    reason text,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint,
    updated_by_device text,
    primary key (org_id, uuid),
    check (uuid <> '')
);

create table public.payment_allocations (
    uuid text not null,
    org_id uuid not null references public.orgs (id) on delete cascade,
    payment_uuid text,
    invoice_uuid text,
    amount_paise bigint,
    created_at_ms bigint,
    updated_at_ms bigint,
    deleted_at_ms bigint,
    updated_by_device text,
    primary key (org_id, uuid),
    check (uuid <> '')
);

-- The same rules as every mirrored table: a member reads and writes the rows of the shop its
-- verified token names and nothing else.
do $$
declare
    t text;
begin
    foreach t in array array['money_accounts', 'account_transactions', 'payment_allocations'] loop
        execute format('alter table public.%I enable row level security', t);
        execute format('revoke all on table public.%I from public, anon, authenticated', t);
        execute format('grant select, insert, update, delete on table public.%I to authenticated', t);
        execute format('create policy %I on public.%I for all to authenticated using (org_id = (select tarsin_private.request_org_id())) with check (org_id = (select tarsin_private.request_org_id()))',
                       t || '_of_own_shop', t);
    end loop;
end;
$$;

-- A write whose version is not newer than the stored row's leaves the row as it is: returning
-- null skips the update, and an upsert then answers as if it wrote. Device ids compare in
-- plain byte order, as on the devices.
create function tarsin_private.keep_newer_version() returns trigger
language plpgsql
set search_path = ''
as $$
declare
    old_time bigint := coalesce(old.updated_at_ms, 0);
    new_time bigint := coalesce(new.updated_at_ms, 0);
begin
    if new_time < old_time
       or (new_time = old_time
           and coalesce(new.updated_by_device, '') collate "C"
               <= coalesce(old.updated_by_device, '') collate "C") then
        return null;
    end if;
    return new;
end;
$$;
revoke all on function tarsin_private.keep_newer_version() from public;

do $$
declare
    t text;
begin
    foreach t in array array['company_profile', 'parties', 'items', 'invoices', 'invoice_lines',
                             'business_payments', 'stock_movements', 'expense_categories',
                             'expenses', 'documents', 'document_lines', 'document_charges',
                             'document_links', 'fy_closures', 'invoice_charges',
                             'money_accounts', 'account_transactions', 'payment_allocations'] loop
        execute format('create trigger keep_newer_version before update on public.%I for each row execute function tarsin_private.keep_newer_version()', t);
    end loop;
end;
$$;

alter publication powersync add table public.money_accounts, public.account_transactions,
    public.payment_allocations;
