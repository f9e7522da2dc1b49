-- Devices now send every column that changes a price, a tax, stock, a printed document or a
-- payment's meaning, so that a second counter bills and prints as the first: an item's cess
-- rate, barcode, wholesale price and batch and serial tracking, a party's credit limit, a
-- purchase's supplier bill, a cheque's number and date, and the shop's print settings and UPI
-- id. Nullable, as every mirrored column: rows written before them read NULL.
alter table public.company_profile
    add column purchase_prefix text,
    add column debit_note_prefix text,
    add column invoice_theme text,
    add column invoice_accent_color text,
    add column print_terms_and_conditions text,
    add column print_footer_note text,
    add column print_show_received_balance bigint,
    add column print_show_signatory_block bigint,
    add column print_show_amount_in_words bigint,
    add column print_show_logo bigint,
    add column print_show_shipping_address bigint,
    add column upi_vpa text,
    add column upi_payee_name text,
    add column print_show_upi_qr bigint;
alter table public.parties add column credit_limit_paise bigint;
alter table public.items
    add column cess_rate_bps bigint,
    add column barcode text,
    add column wholesale_price_paise bigint,
    add column wholesale_min_qty_milli bigint,
    add column track_batches bigint,
    add column track_serials bigint;
alter table public.invoices
    add column supplier_bill_number text,
    add column supplier_bill_date_ms bigint;
alter table public.business_payments
    add column cheque_number text,
    add column cheque_date_ms bigint;

-- A version more than a day ahead of the server's clock comes from a device whose clock is
-- wrong: taken, it would outweigh every later edit of the row for good. It is refused as a
-- row the device sets aside (check_violation); a stored one that far ahead (written before
-- this rule) counts as the oldest version, so the next edit replaces it.
create function tarsin_private.refuse_future_version() returns trigger
language plpgsql
set search_path = ''
as $$
begin
    if coalesce(new.updated_at_ms, 0)
       > (extract(epoch from pg_catalog.clock_timestamp()) * 1000)::bigint + 86400000 then
        raise exception 'the row''s version is more than a day ahead of the server''s clock'
            using errcode = '23514';
    end if;
    return new;
end;
$$;
revoke all on function tarsin_private.refuse_future_version() from public;

create or replace function tarsin_private.keep_newer_version() returns trigger
language plpgsql
set search_path = ''
as $$
declare
    limit_ms bigint := (extract(epoch from pg_catalog.clock_timestamp()) * 1000)::bigint
                       + 86400000;
    old_time bigint := coalesce(old.updated_at_ms, 0);
    new_time bigint := coalesce(new.updated_at_ms, 0);
begin
    if old_time > limit_ms then
        old_time := 0;
    end if;
    if new_time < old_time
       or (new_time = old_time
           and coalesce(new.updated_by_device, '') collate "C"
               <= coalesce(old.updated_by_device, '') collate "C") then
        return null;
    end if;
    return new;
end;
$$;

-- Named to run before keep_newer_version (triggers of one event run in name order).
do $$
declare
    t text;
begin
    foreach t in array array['company_profile', 'parties', 'items', 'invoices', 'invoice_lines',
                             'business_payments', 'stock_movements', 'expense_categories',
                             'expenses', 'documents', 'document_lines', 'document_charges',
                             'document_links', 'fy_closures', 'invoice_charges',
                             'money_accounts', 'account_transactions', 'payment_allocations'] loop
        execute format('create trigger a_refuse_future_version before insert or update on public.%I for each row execute function tarsin_private.refuse_future_version()', t);
    end loop;
end;
$$;
