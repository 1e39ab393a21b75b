// Operations, send modes, statuses and the parameters of an NFS-e query.
#include "VexaNFSeXConversao.hpp"

#include "VexaNFSeXConversao.Tabela.hpp"

namespace vexa {

using nfsex::StrToTabela;
using nfsex::TabelaToStr;

namespace {

// Rows follow the declaration order of TMetodo, which separates related texts: the asynchronous
// lot is row 0 and the synchronous one row 11. These are display texts with no conversion back.
constexpr std::array<std::string_view, 26> kMetodoTextos{
    "Recepcionar Lote Assíncrono",
    "Consultar a Situacao",
    "Consultar o Lote de Rps",
    "Consultar NFSe Por Rps",
    "Consultar NFSe",
    "Consultar NFSe Por Faixa",
    "Consultar NFSe Serviço Prestado",
    "Consultar NFSe Serviço Tomado",
    "Cancelar NFSe",
    "Gerar NFSe",
    "Gerar Lote de RPS",
    "Recepcionar Lote Síncrono",
    "Substituir NFSe",
    "Abrir Sessão",
    "Fechar Sessão",
    "Teste",
    "Todos",
    "Gerar Token",
    "Enviar Evento",
    "Consultar Evento",
    "Consultar DFe",
    "Consultar Parâmetros",
    "Consultar Sequencia de Rps",
    "Consultar Link da NFSe",
    "Consultar NFSe Por Chave",
    "Obter DANFSE",
};
// Tied to the last member, so an operation added after tmObterDANFSE needs both a new text and its
// own name here.
static_assert(kMetodoTextos.size() == tmObterDANFSE + 1);

// meUnitario shows "Gerar NFSe", the same text as tmGerar above, so the text alone doesn't tell a
// send mode from an operation.
constexpr std::array<std::string_view, 5> kModoEnvioTextos{
    "Automatico", "Enviar Lote Assíncrono", "Enviar Lote Síncrono", "Gerar NFSe", "Teste de Envio de Lote",
};
static_assert(kModoEnvioTextos.size() == meTeste + 1);

// The code is the ordinal plus one: snCancelado has ordinal 1 and code "2". Writing the ordinal as
// the code would state another status.
constexpr std::array<std::string_view, 3> kStatusNFSe{"1", "2", "3"};
static_assert(kStatusNFSe.size() == snSubstituido + 1);

constexpr std::array<std::string_view, 7> kTpConsulta{"1", "2", "3", "4", "5", "6", "7"};
static_assert(kTpConsulta.size() == tcPorChave + 1);

constexpr std::array<std::string_view, 2> kTpPeriodo{"1", "2"};
// Letter case is ignored on reading, so "pdf" gives trPDF.
constexpr std::array<std::string_view, 2> kTpRetorno{"XML", "PDF"};

}  // namespace

std::string MetodoToStr(TMetodo t) { return TabelaToStr(t, kMetodoTextos); }
std::string ModoEnvioToStr(TmodoEnvio t) { return TabelaToStr(t, kModoEnvioTextos); }

std::string StatusNFSeToStr(TStatusNFSe t) { return TabelaToStr(t, kStatusNFSe); }
// An unknown code such as "4" yields snNormal with ok false; a caller that skips ok would take the
// note as normal.
TStatusNFSe StrToStatusNFSe(bool& ok, std::string_view s) { return StrToTabela<TStatusNFSe>(ok, s, kStatusNFSe); }

std::string tpConsultaToStr(TtpConsulta t) { return TabelaToStr(t, kTpConsulta); }
TtpConsulta StrTotpConsulta(bool& ok, std::string_view s) { return StrToTabela<TtpConsulta>(ok, s, kTpConsulta); }

TtpPeriodo StrTotpPeriodo(bool& ok, std::string_view s) { return StrToTabela<TtpPeriodo>(ok, s, kTpPeriodo); }
TtpRetorno StrTotpRetorno(bool& ok, std::string_view s) { return StrToTabela<TtpRetorno>(ok, s, kTpRetorno); }

}  // namespace vexa
