// What a caller asks of the NFS-e queries, cancellations, events and link queries.
// Each record belongs to one response object, which creates and frees it; the
// component's entry points fill it and the providers read it while building their
// messages. Every record can also fill itself from an INI text or file (LerFromIni).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "VexaBase.hpp"
#include "VexaNFSeXConversao.hpp"

namespace vexa {

// NFS-e query (section "ConsultarNFSe").
class TInfConsultaNFSe {
public:
  TtpConsulta tpConsulta = tcPorNumero;
  TtpPeriodo tpPeriodo = tpEmissao;
  TtpRetorno tpRetorno = trXml;
  std::string NumeroIniNFSe;
  std::string NumeroFinNFSe;
  std::string SerieNFSe;
  std::string NumeroLote;
  TDateTime DataInicial = 0;
  TDateTime DataFinal = 0;
  std::string CNPJPrestador;
  std::string IMPrestador;
  std::string CNPJTomador;
  std::string IMTomador;
  std::string CNPJInter;
  std::string IMInter;
  std::string RazaoInter;
  std::string CadEconomico;
  std::string CodServ;
  std::string CodVerificacao;
  std::string ChaveNFSe;
  int32_t Pagina = 1;
  std::string NumeroRps;
  TDateTime DataRecibo = 0;

  // Reads section "ConsultarNFSe" of AIniStr (INI text or the name of an INI file);
  // a missing key sets its field to the key's default. Returns true; raises on a text
  // that is neither INI nor an existing file, and on an unreadable date (the fields
  // read before it keep their new values).
  bool LerFromIni(std::string_view AIniStr);
};

// Cancellation and substitution (section "CancelarNFSe").
class TInfCancelamento {
public:
  std::string NumeroNFSe;
  std::string SerieNFSe;
  std::string ChaveNFSe;
  TDateTime DataEmissaoNFSe = 0;
  std::string CodCancelamento;
  std::string MotCancelamento;
  std::string NumeroLote;
  int32_t NumeroRps = 0;
  std::string SerieRps;
  double ValorNFSe = 0;
  std::string CodVerificacao;
  std::string email;
  std::string NumeroNFSeSubst;
  std::string SerieNFSeSubst;
  std::string CodServ;
  int32_t CodMunicipio = 0;
  std::string CNPJCPFTomador;

  bool LerFromIni(std::string_view AIniStr);
};

// Event registration request of the national standard.
struct TpedRegEvento {
  // Identifier of the request; filled by the provider that builds the event message
  // and used as the file prefix of the event call.
  std::string ID;
  int32_t tpAmb = 0;
  std::string verAplic;
  TDateTime dhEvento = 0;
  std::string chNFSe;
  int32_t nPedRegEvento = 0;
  TtpEvento tpEvento = teCancelamento;
  int32_t cMotivo = 0;
  std::string xMotivo;
  std::string chSubstituta;
};

// Event (section "Evento", read into pedRegEvento).
class TInfEvento {
public:
  TInfEvento();
  ~TInfEvento();
  TInfEvento(const TInfEvento&) = delete;
  TInfEvento& operator=(const TInfEvento&) = delete;

  std::string verAplic;
  int32_t ambGer = 0;
  int32_t nSeqEvento = 0;
  std::string nDFe;
  TpedRegEvento& pedRegEvento() const { return *FpedRegEvento; }

  // Reads section "Evento" into pedRegEvento; the event's own fields are not read.
  bool LerFromIni(std::string_view AIniStr);

private:
  std::unique_ptr<TpedRegEvento> FpedRegEvento;
};

// Link query (section "ConsultarLinkNFSe").
class TInfConsultaLinkNFSe {
public:
  TDateTime Competencia = 0;
  TDateTime DtEmissao = 0;
  std::string NumeroNFSe;
  std::string SerieNFSe;
  int32_t NumeroRps = 0;
  std::string SerieRps;
  std::string TipoRps;
  int32_t Pagina = 0;
  std::string CnpjCpfToma;

  bool LerFromIni(std::string_view AIniStr);
};

}  // namespace vexa
