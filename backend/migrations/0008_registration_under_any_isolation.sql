-- The registration's rules as constraints, so that they hold whatever the isolation level of
-- the request. The advisory lock of register_sync_device orders two registrations of one user,
-- but at REPEATABLE READ the second one's snapshot is taken before it waits, so it cannot see
-- the shop the first one made and would make another.

-- One live shop per owner. (A backend that already holds two shops of one owner must merge
-- or remove one before this index can be made.)
create unique index orgs_one_live_shop_per_owner
    on public.orgs (owner_user_id)
    where deleted_at_ms is null;

-- A device's series and its fingerprint are already unique within a shop (0001). A
-- registration that loses one of these races to another at once is answered as a refusal the
-- device can try again, not as a bare constraint error.
alter function public.register_sync_device(text, text) rename to register_sync_device_once;
alter function public.register_sync_device_once(text, text) set schema tarsin_private;
revoke all on function tarsin_private.register_sync_device_once(text, text)
    from public, anon, authenticated;

create function public.register_sync_device(device_fingerprint text, platform text default 'desktop')
returns jsonb
language plpgsql volatile security definer
set search_path = ''
as $$
begin
    return tarsin_private.register_sync_device_once(device_fingerprint, platform);
exception
    when unique_violation or serialization_failure then
        raise exception 'Another device of this account is setting up sync at the same moment. Try again.'
            using errcode = 'PT409';
end;
$$;

revoke all on function public.register_sync_device(text, text) from public, anon, authenticated;
grant execute on function public.register_sync_device(text, text) to authenticated;
