/*
 * Describes the three DSF layouts as data and registers a provider class for each. Every builder
 * fills a family description (cleaning steps, namespaces, signing and the rest) that the provider
 * hands out through Familia(), and the inherited kit code works from it. The 2.03 description
 * starts as a copy of the 2.00 one, so a change to the latter can reach both. Version 1 stands
 * apart, with its own header and message namespace.
 */
#include "DSF.Provider.hpp"

#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"

namespace vexa {

namespace {

// These objects register their classes during static initialisation, so nothing else here refers
// to them.
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderDSF> RegDSF(proDSF, {ve100});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderDSF200> RegDSF200(proDSF, {ve200});
const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderDSF203> RegDSF203(proDSF, {ve203});

// ---- Version 1

TFamiliaABRASFv1 MontarFamiliaDSF() {
  struct TLinha {
    TMetodo Metodo;
    const char* Operacao;
    const char* Resposta;
  };
  // The answer element is spelt out because it does not follow from the operation:
  // RecepcionarLoteRpsV3 is answered by EnviarLoteRpsResposta.
  static const TLinha Linhas[] = {
      {tmRecepcionar, "RecepcionarLoteRpsV3", "EnviarLoteRpsResposta"},
      {tmConsultarLote, "ConsultarLoteRpsV3", "ConsultarLoteRpsResposta"},
      {tmConsultarSituacao, "ConsultarSituacaoLoteRpsV3", "ConsultarSituacaoLoteRpsResposta"},
      {tmConsultarNFSePorRps, "ConsultarNfsePorRpsV3", "ConsultarNfseRpsResposta"},
      {tmConsultarNFSe, "ConsultarNfseV3", "ConsultarNfseResposta"},
      {tmCancelarNFSe, "CancelarNfseV3", "CancelarNfseResposta"},
  };
  TFamiliaABRASFv1 f;
  for (const TLinha& l : Linhas)
    f.Operacoes.push_back({l.Metodo, {std::string("nfse:") + l.Operacao}, "", {"return", l.Resposta}});
  f.Corpo = {ftCDATA, "arg0", "arg1", crNenhuma};
  // The envelope prefix takes NameSpaceABRASFv2 while the messages take NameSpaceDSF below; the
  // two strings differ by one slash and cannot stand in for each other.
  f.Namespaces = {{"nfse", TTextoFamilia::Fixo(NameSpaceABRASFv2)}};
  // A well-formed answer is read as received (the walk decodes "return" one level).
  f.Limpeza = {TPassoLimpeza(lpConverteANSItoUTF8), TPassoLimpeza(lpRemoverDeclaracaoXML),
               TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText)};

  TConfigFamiliaABRASF& c = f.Config;
  c.NameSpace = TTextoFamilia::Fixo(NameSpaceDSF);
  c.Assinar = {&TConfigAssinar::LoteRps, &TConfigAssinar::CancelarNFSe};

  using W = TNFSeW_ABRASFv1;
  f.Escritor.Ocorrencias = {{&W::NrOcorrAliquota, 1}, {&W::NrOcorrValorPis, 1}, {&W::NrOcorrValorCofins, 1},
                            {&W::NrOcorrValorInss, 1}, {&W::NrOcorrValorIr, 1},   {&W::NrOcorrValorCsll, 1},
                            {&W::NrOcorrValorIss, 1}};
  return f;
}

// ---- Versions 2.00 and 2.03

// The text steps mend only an answer that is not XML (a bare '&' included).
const TPassoLimpeza PassosDSF200[] = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText),
                                      TPassoLimpeza(lpRemoverIdentacao),
                                      TPassoLimpeza(lpRemoverCaracteresDesnecessarios)};

TFamiliaABRASF MontarFamiliaDSF200() {
  TFamiliaABRASF f = FamiliaMensagemXmlABRASFv2();
  // The assignment replaces the cleaning steps that came with the kit's description instead of
  // adding to them.
  f.Limpeza.assign(std::begin(PassosDSF200), std::end(PassosDSF200));
  TConfigFamiliaABRASF& c = f.Config;
  // Built without namespace declaration; the validation adds it to a copy.
  c.NameSpace = TTextoFamilia::Fixo("");
  c.QuebradeLinha = "&#xD;&#xA;";
  c.Assinar = {&TConfigAssinar::Rps, &TConfigAssinar::LoteRps};
  return f;
}

TFamiliaABRASF MontarFamiliaDSF203() {
  // A copy by value, so the changes below leave the 2.00 description as it was.
  TFamiliaABRASF f = MontarFamiliaDSF200();
  f.Limpeza = {TPassoLimpeza(lpConverteANSItoUTF8), TPassoLimpeza(lpRemoverDeclaracaoXML)};
  // The two steps above come ahead of the four shared with 2.00, six in all.
  f.Limpeza.insert(f.Limpeza.end(), std::begin(PassosDSF200), std::end(PassosDSF200));
  TConfigFamiliaABRASF& c = f.Config;
  c.VersaoDados = "2.03";
  // Four literal characters, backslash, s, backslash, n, and not a real line break.
  c.QuebradeLinha = "\\s\\n";
  // Appending keeps the RPS and lot entries set for 2.00: two plus these eight give ten.
  c.Assinar.insert(c.Assinar.end(),
                   {&TConfigAssinar::ConsultarLote, &TConfigAssinar::ConsultarNFSeRps,
                    &TConfigAssinar::ConsultarNFSePorFaixa, &TConfigAssinar::ConsultarNFSeServicoPrestado,
                    &TConfigAssinar::ConsultarNFSeServicoTomado, &TConfigAssinar::CancelarNFSe,
                    &TConfigAssinar::RpsGerarNFSe, &TConfigAssinar::RpsSubstituirNFSe});
  return f;
}

}  // namespace

std::string CabecalhoDSF() {
  return std::string("<ns2:cabecalho versao=\"3\" xmlns:ns2=\"") + NameSpaceDSF +
         "\"><versaoDados>3</versaoDados></ns2:cabecalho>";
}

// The description is built on the first call and lives until the program ends, so the returned
// reference stays valid.
const TFamiliaABRASFv1& TVexaNFSeProviderDSF::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaDSF();
  return f;
}

void TVexaNFSeProviderDSF::Configuracao() {
  // The kit's configuration runs first so that it cannot overwrite the two values set after it.
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigWebServices().AtribVerLote = "versao";
  ConfigMsgDados().DadosCabecalho = CabecalhoDSF();
}

const TFamiliaABRASF& TVexaNFSeProviderDSF200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaDSF200();
  return f;
}

void TVexaNFSeProviderDSF200::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  ValidarCopiaComNameSpace(Response, aMetodo, NameSpaceABRASFv2);
}

const TFamiliaABRASF& TVexaNFSeProviderDSF203::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaDSF203();
  return f;
}

// The inherited provider is tied to the 2.00 client by its template argument, so the 2.03 client
// has to be created here. Familia() is virtual and gives it the 2.03 description.
std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderDSF203::CriarCliente(TMetodo AMetodo,
                                                                           const std::string& AURL) {
  return std::make_unique<TVexaNFSeXWebserviceDSF203>(Owner(), AMetodo, AURL, Familia(), ContextoFamilia());
}

}  // namespace vexa
