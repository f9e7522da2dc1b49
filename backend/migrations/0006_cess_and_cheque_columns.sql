-- Devices now send an invoice's cess, each line's cess rate and cess, and a cheque's state, so
-- that a bill received from another counter adds up and a cheque cleared on one counter counts
-- on the others. The columns are nullable, as every mirrored column: rows written before them
-- read NULL, which the devices take as no cess and no cheque state.
alter table public.invoices add column cess_paise bigint;
alter table public.invoice_lines add column cess_rate_bps bigint, add column cess_paise bigint;
alter table public.business_payments add column cheque_status text, add column cleared_at bigint;
