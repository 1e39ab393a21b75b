/*
 * Describes the Goiania service as data, signs the unitary request and turns the two answers into
 * saved invoices. Familia() supplies the table, and Configuracao adjusts what the base has set up.
 * Both answer handlers record the service's messages first and then keep reading, so an answer can
 * give errors and an NFS-e together. They find the invoice through an index over the component's
 * notes, load the NFS-e into it and save it.
 */
#include "ISSGoiania.Provider.hpp"

#include "VexaDFeException.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

using abrasf::Componente;
using abrasf::LerResposta;

TFamiliaABRASF MontarFamiliaISSGoiania() {
  TFamiliaABRASF f;
  // Each answer path has two steps: for tmGerar, "GerarNfseResult" and inside it
  // "GerarNfseResposta". The text before the path is the ending of the action.
  f.Operacoes = {
      {tmGerar, {"ws:GerarNfse"}, "GerarNfse", {"GerarNfseResult", "GerarNfseResposta"}},
      {tmConsultarNFSePorRps, {"ws:ConsultarNfseRps"}, "ConsultarNfseRps",
       {"ConsultarNfseRpsResult", "ConsultarNfseRpsResposta"}},
  };
  f.Corpo = {ftEscapado, "", "ws:ArquivoXML", crNenhuma};
  const TTextoFamilia servico = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace);
  f.AcaoBase = servico;
  f.Namespaces = {{"ws", servico}};
  f.Limpeza = {{lpCorpoSoap}, {lpParseTextAnsi}, {lpRemoverDeclaracaoXML}, {lpRemoverIdentacao}};

  using S = TVexaNFSeXServicosDispobilizados;
  TConfigFamiliaABRASF& c = f.Config;
  c.NameSpace = TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoXMLNameSpace);
  c.Schema = "nfse_gyn_v02.xsd";
  // Four characters, a backslash with s and a backslash with n, not a real line break.
  c.QuebradeLinha = "\\s\\n";
  c.ModoEnvio = meUnitario;
  c.ConsultaNFSe = false;
  c.ServicosRetirados = {&S::EnviarLoteAssincrono,     &S::EnviarLoteSincrono,    &S::ConsultarLote,
                         &S::ConsultarFaixaNfse,       &S::ConsultarServicoPrestado, &S::ConsultarServicoTomado,
                         &S::CancelarNfse,             &S::SubstituirNfse};
  c.Assinar = {&TConfigAssinar::LoteGerarNFSe};
  c.IncluirURI = false;
  return f;
}

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderISSGoiania200> RegISSGoiania(proISSGoiania);

// The IdentificacaoRps of an NFS-e's declaration: directly in it, or in the standard
// place (InfDeclaracaoPrestacaoServico/Rps); nullptr without one.
TVexaXmlNode* IdentificacaoRpsDe(TVexaXmlNode* AInfNfse) {
  TVexaXmlNode* Decl = Filho(AInfNfse, "DeclaracaoPrestacaoServico");
  // The place directly in the declaration is tried first and wins if both are filled.
  if (TVexaXmlNode* Id = Filho(Decl, "IdentificacaoRps")) return Id;
  return Filho(Filho(Filho(Decl, "InfDeclaracaoPrestacaoServico"), "Rps"), "IdentificacaoRps");
}

}  // namespace

const TFamiliaABRASF& TVexaNFSeProviderISSGoiania200::Familia() const {
  static const TFamiliaABRASF f = MontarFamiliaISSGoiania();
  return f;
}

void TVexaNFSeProviderISSGoiania200::Configuracao() {
  TVexaNFSeProviderFamilia::Configuracao();
  // Set after the base call so that the base's configuration cannot switch it on again.
  ConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderISSGoiania200::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TVexaNFSeProviderFamilia::CriarLeitorXml(ANFSe);
  // The cast is not checked at run time: it holds because the base template is given
  // TNFSeR_ISSGoiania200 as its reader, and must change with that argument.
  static_cast<TNFSeR_ISSGoiania200&>(*r).PastaArquivoMunicipios = PastaArquivoMunicipios;
  return r;
}

void TVexaNFSeProviderISSGoiania200::AssinarEmitir(TNFSeEmiteResponse& Response) {
  // Other send modes, and a unitary send whose signing is off, are left to the base.
  if (Response.ModoEnvio != meUnitario || !ConfigAssinar().LoteGerarNFSe) {
    TVexaNFSeProviderFamilia::AssinarEmitir(Response);
    return;
  }
  AssinarArquivoEnvio(Response, ConfigMsgDados().GerarNFSe().DocElemento, "Rps", "",
                      "InfDeclaracaoPrestacaoServico");
}

bool TVexaNFSeProviderISSGoiania200::VerificarAlerta(const std::string& ACodigo, const std::string& AMensagem,
                                                     const std::string& ACorrecao) {
  // Must agree with VerificarErro: here "L000" is accepted before the base is asked, there it is
  // refused before, so the code cannot count as both.
  return ACodigo == "L000" || TVexaNFSeProviderFamilia::VerificarAlerta(ACodigo, AMensagem, ACorrecao);
}

bool TVexaNFSeProviderISSGoiania200::VerificarErro(const std::string& ACodigo, const std::string& AMensagem,
                                                   const std::string& ACorrecao) {
  return ACodigo != "L000" && TVexaNFSeProviderFamilia::VerificarErro(ACodigo, AMensagem, ACorrecao);
}

void TVexaNFSeProviderISSGoiania200::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Data = LerData(Root, "DataRecebimento", tcDatHor);
    Response.Protocolo = LerStr(Root, "Protocolo");
    // In any other mode the work ends with the date and protocol, and a missing ListaNfse is no
    // error.
    if (Response.ModoEnvio != meLoteSincrono && Response.ModoEnvio != meUnitario) return;
    TVexaXmlNode* Lista = Filho(Root, "ListaNfse");
    if (Lista == nullptr) {
      AdicionarErro(Response, Cod202, Desc202);
      return;
    }
    ProcessarMensagemErros(Lista, Response);
    const TVexaXmlNodeArray Comps = Filhos(Lista, "CompNfse");
    if (Comps.empty()) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    // Built once before the loop, so that all CompNfse of the answer share one index.
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    for (TVexaXmlNode* Comp : Comps) {
      TVexaXmlNode* InfNfse = Filho(Filho(Comp, "Nfse"), "InfNfse");
      // This return leaves the handler, not just the turn of the loop; the NFS-e handled before it
      // stay saved.
      if (InfNfse == nullptr) return;
      // With several NFS-e the response keeps the number and code of the last one reached, even if
      // that one names no RPS.
      Response.NumeroNota = LerStr(InfNfse, "Numero");
      Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
      // Assigned through the base type too, so that code holding only a TNFSeWebserviceResponse
      // finds the same value.
      static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
      TVexaXmlNode* IdRps = IdentificacaoRpsDe(InfNfse);
      if (IdRps == nullptr) return;
      // The invoice sent from that RPS (the whole identification), one NFS-e each.
      TRpsDaResposta Rps = RpsDaResposta(IdRps);
      // The issuer is taken from InfNfse and must be set before the search, which receives it
      // along with the RPS data.
      Rps.CnpjPrestador = abrasf::PrestadorDaNfse(InfNfse);
      SalvarXmlNfse(CarregarXmlNfse(enviadas.PorRps(Rps), *Comp));
    }
  });
}

void TVexaNFSeProviderISSGoiania200::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    TVexaXmlNode* Comp = Filho(Root, "CompNfse");
    if (Comp == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    if (TVexaXmlNode* Canc = Filho(Comp, "NfseCancelamento")) {
      TVexaXmlNode* Confirmacao = Filho(Canc, "Confirmacao");
      // A part missing inside an element that is present raises an exception; an absent CompNfse
      // or Nfse is recorded as Cod203 instead.
      if (Confirmacao == nullptr) throw EVexaDFeException("NfseCancelamento sem Confirmacao");
      Response.Data = LerData(Confirmacao, "DataHora", tcDatHor);
      Response.DescSituacao = "Nota Cancelada";
    }
    TVexaXmlNode* Nfse = Filho(Comp, "Nfse");
    if (Nfse == nullptr) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TVexaXmlNode* InfNfse = Filho(Nfse, "InfNfse");
    if (InfNfse == nullptr) throw EVexaDFeException("Nfse sem InfNfse");
    Response.NumeroNota = LerStr(InfNfse, "Numero");
    Response.CodigoVerificacao = LerStr(InfNfse, "CodigoVerificacao");
    static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
    Response.Data = LerData(InfNfse, "DataEmissao", tcDatHor);
    // The invoice of that NFS-e, else the one sent from its RPS (the whole identification).
    TIndiceNotas enviadas(Componente(FAOwner).NotasFiscais());
    const std::string Prestador = abrasf::PrestadorDaNfse(InfNfse);
    TNotaFiscal* nota = enviadas.PorNfse(Response.NumeroNota, Prestador);
    // Reached when no invoice is found under that number and issuer, for instance one sent but not
    // yet given its NFS-e number. If the RPS finds none either, nota stays null and a new note is
    // loaded.
    if (nota == nullptr)
      if (TVexaXmlNode* IdRps = IdentificacaoRpsDe(InfNfse)) {
        TRpsDaResposta Rps = RpsDaResposta(IdRps);
        Rps.CnpjPrestador = Prestador;
        nota = enviadas.PorRps(Rps);
      }
    SalvarXmlNfse(CarregarXmlNfse(nota, *Comp));
  });
}

}  // namespace vexa
