/*
 * Fills an invoice from either of the family's two layouts, chosen by searching the text for
 * "PASNF". Both paths share the reading of amounts, in which a stated retention wins over the
 * plain amount. The NFS-e path delegates issuer and taker to helpers and computes the net amount
 * after the others are in; the RPS path undoes what the writer encoded by omission, such as the
 * taker abroad and the municipality of incidence. The target invoice may already hold data, so
 * some fields that the layout does not supply are cleared explicitly.
 */
#include "ISSLencois.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The provider's municipality code as a number (0 when it is none).
int MunicipioProvedor(const IVexaNFSeXProvider& P) {
  const std::string cod = P.GetConfigGeral().CodIBGE;
  // Digits only, and at most 9 of them, so std::stoi can neither throw nor overflow an int:
  // "1234567" gives 1234567, while "12-34" or a text of 10 digits gives 0.
  return !cod.empty() && OnlyNumber(cod) == cod && cod.size() < 10 ? std::stoi(cod) : 0;
}

// The layout has PIS and COFINS twice, as amounts and as retentions: the retention
// stands, and the amount stands in for a retention the document leaves out. Read by the
// reader R, so that an amount whose text states no number is told.
void LerValores(TNFSeRClass& R, TValores& v, const TVexaXmlNode* N) {
  // N must not be null: the fallback below asks it for its name.
  v.Aliquota = R.LerDec(N, "Aliquota", tcDe6);
  v.ValorIr = R.LerDec(N, "RetencaoIRRF");
  v.ValorInss = R.LerDec(N, "RetencaoINSS");
  // A retention stated stands, a 0 included (nothing of that tax withheld).
  auto retencao = [&](const char* ARetencao, const char* AValor) {
    const double retido = R.LerDec(N, ARetencao);
    // A value of 0 cannot tell a stated zero from a missing element, hence the separate test.
    // RetencaoPIS 0.00 beside ValorPIS 6.50 yields 0; without RetencaoPIS the result is 6.50 and
    // the substitution is reported.
    if (TNFSeRClass::ValorDeclarado(N, ARetencao)) return retido;
    const double valor = R.LerDec(N, AValor);
    R.ValorTomadoDeOutroElemento(N->LocalName(), ARetencao, AValor, valor);
    return valor;
  };
  v.ValorPis = retencao("RetencaoPIS", "ValorPIS");
  v.ValorCofins = retencao("RetencaoCOFINS", "ValorCOFINS");
  v.ValorCsll = R.LerDec(N, "RetencaoCSLL");
  v.ValorServicos = R.LerDec(N, "ValorTotal");
  v.ValorDeducoes = R.LerDec(N, "ValorDeducao");
}

}  // namespace

bool TNFSeR_ISSLencois::LerXml() {
  PrepararLeitura("TNFSeR_ISSLencois");
  // The service's own note names its group "PAS", which does not contain "PASNF", so the search
  // separates the two layouts before anything is parsed.
  tpXML = Arquivo.find("PASNF") != std::string::npos ? txmlRPS : txmlNFSe;
  NFSe->tpXML = tpXML;
  TDocumentoLido doc(*this);
  if (tpXML == txmlRPS)
    LerXmlRps(doc.Raiz());
  else
    LerXmlNfse(doc.Raiz());
  return true;
}

void TNFSeR_ISSLencois::LerXmlNfse(const TVexaXmlNode* N) {
  TNFSe& f = *NFSe;
  // Only "0" means cancelled; any other text, an empty one included, leaves the note normal. Both
  // the NFS-e and the RPS status follow this one element.
  const bool cancelada = LerStr(N, "Situacao") == "0";
  f.SituacaoNfse = cancelada ? snCancelado : snNormal;
  f.StatusRps = cancelada ? srCancelado : srNormal;
  f.Numero = LerStr(N, "Numero");
  f.DataEmissao = LerData(N, "EmissaoData", tcDat);
  // The period is taken from the issue date.
  f.Competencia = f.DataEmissao;
  f.CodigoVerificacao = LerStr(N, "CodigoValidacao");
  // Cleared so that a note which already held a substitution does not keep it after being read
  // again.
  f.NfseSubstituida.clear();
  f.RpsSubstituido.Numero.clear();
  f.RpsSubstituido.Serie.clear();
  f.RpsSubstituido.Tipo = trRPS;
  f.RegimeEspecialTributacao = retNenhum;

  LerPrestador(Filho(N, "Prestador"));
  f.Servico.MunicipioIncidencia = MunicipioProvedor(*FPAOwner());
  // The PAS plays the part of the RPS: its number becomes the RPS number, with no series. Without
  // the group, the RPS data already in the invoice stay.
  if (const TVexaXmlNode* pas = Filho(N, "PAS")) {
    f.IdentificacaoRps.Tipo = trRPS;
    f.IdentificacaoRps.Serie.clear();
    f.IdentificacaoRps.Numero = LerStr(pas, "Numero");
    f.DataEmissaoRps = LerData(pas, "DataGeracao", tcDat);
    f.dhRecebimento = LerData(pas, "DataProcessamento", tcDatHor);
  }
  f.Servico.Discriminacao = RestaurarQuebras(LerStr(N, "Descricao"));
  VerificarSeConteudoEhLista(f.Servico.Discriminacao);
  LerTomadorNfse(Filho(N, "Tomador"));

  auto& v = f.Servico.Valores;
  v.BaseCalculo = LerDec(N, "BaseDeCalculo");
  v.ValorIss = LerDec(N, "ValorISS");
  // Has to run before TotalizarValores, which works the net amount out of the figures gathered
  // here.
  LerValores(*this, v, N);
  // The NFS-e states no net amount: computed, and told.
  TotalizarValores(v, false);

  if (const TVexaXmlNode* c = Filho(N, "Cancelamento")) {
    f.NfseCancelamento.DataHora = LerData(c, "DataCancelamento", tcDat);
    // The cancellation counts as successful only with a date above 0; the group's mere presence is
    // not enough.
    f.NfseCancelamento.Sucesso = f.NfseCancelamento.DataHora > 0;
    f.NfseCancelamento.Pedido.CodigoCancelamento = LerStr(c, "MotivoCodigo");
  }
  // Lines are joined with a break between them and none in front: "a" and "b" give "a", CR LF,
  // "b". Leading empty entries add nothing.
  std::string info;
  for (const TVexaXmlNode* i : Filhos(Filho(N, "Informacoes"), "Informacao"))
    info += (info.empty() ? "" : "\r\n") + i->Content();
  f.InformacoesComplementares = RestaurarQuebras(Trim(info));
  f.NomeArq = f.Numero + "-nfse.xml";
  LerCampoLink();
}

// Also fills fields outside the issuer, because the layout nests them here: the issuing body comes
// from the issuer's address, and the service item and place of execution from "Atividade".
void TNFSeR_ISSLencois::LerPrestador(const TVexaXmlNode* P) {
  if (!P) return;
  TNFSe& f = *NFSe;
  auto& pr = f.Prestador;
  pr.IdentificacaoPrestador.CpfCnpj = LerStr(P, "Inscricao");
  pr.IdentificacaoPrestador.InscricaoMunicipal = LerStr(P, "InscricaoMunicipal");
  pr.RazaoSocial = LerStr(P, "RazaoSocial");
  pr.NomeFantasia = LerStr(P, "NomeFantasia");
  // Only "0" means not opted in; any other text reads as yes.
  f.OptanteSimplesNacional = LerStr(P, "SuperSimples") == "0" ? snNao : snSim;
  if (const TVexaXmlNode* e = Filho(P, "Endereco")) {
    pr.Endereco.Endereco = LerStr(e, "Logradouro");
    pr.Endereco.Numero = LerStr(e, "Numero");
    pr.Endereco.Complemento = LerStr(e, "Complemento");
    pr.Endereco.Bairro = LerStr(e, "Bairro");
    pr.Endereco.CodigoMunicipio = LerStr(e, "CidadeIBGE");
    pr.Endereco.xMunicipio = LerStr(e, "Cidade");
    pr.Endereco.UF = LerStr(e, "Estado");
    pr.Endereco.CEP = LerStr(e, "Cep");
    // Country code and name are fixed, not read from the document.
    pr.Endereco.CodigoPais = 1058;
    pr.Endereco.xPais = "BRASIL";
    f.OrgaoGerador.CodigoMunicipio = pr.Endereco.CodigoMunicipio;
    f.OrgaoGerador.Uf = pr.Endereco.UF;
  }
  if (const TVexaXmlNode* a = Filho(P, "Atividade")) {
    f.Servico.ItemListaServico = LerStr(a, "Codigo");
    f.Servico.xItemListaServico = LerStr(a, "Descricao");
    f.Servico.CodigoMunicipio = LerStr(a, "CidadeExecucao");
  }
}

// Reads the address before the kind of taker, since a company is classed by comparing its
// municipality with the provider's.
void TNFSeR_ISSLencois::LerTomadorNfse(const TVexaXmlNode* T) {
  if (!T) return;
  auto& t = NFSe->Tomador;
  t.IdentificacaoTomador.CpfCnpj = LerStr(T, "Inscricao");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(T, "InscricaoMunicipal");
  t.RazaoSocial = LerStr(T, "Nome");
  t.Contato.Email = LerStr(T, "Email");
  t.Contato.Telefone.clear();
  t.Endereco.TipoLogradouro.clear();
  if (const TVexaXmlNode* e = Filho(T, "Endereco")) {
    t.Endereco.CodigoMunicipio = LerStr(e, "CidadeIBGE");
    t.Endereco.Endereco = LerStr(e, "Logradouro");
    t.Endereco.Numero = LerStr(e, "Numero");
    t.Endereco.Complemento = LerStr(e, "Complemento");
    t.Endereco.Bairro = LerStr(e, "Bairro");
    t.Endereco.xMunicipio = LerStr(e, "Cidade");
    t.Endereco.UF = LerStr(e, "Estado");
    t.Endereco.CEP = LerStr(e, "Cep");
  }
  if (LerStr(T, "TipoPessoa") == "1") {
    // An empty code counts as local, so a company without an address is tpPJdoMunicipio. Another
    // code than the provider's makes it tpPJforaMunicipio, and any TipoPessoa other than "1" gives
    // a person.
    const std::string& cod = t.Endereco.CodigoMunicipio;
    t.IdentificacaoTomador.Tipo =
        cod.empty() || cod == FPAOwner()->GetConfigGeral().CodIBGE ? tpPJdoMunicipio : tpPJforaMunicipio;
  } else {
    t.IdentificacaoTomador.Tipo = tpPF;
  }
}

// Reverses TNFSeW_ISSLencois::GerarXml. Number and date of "PASNF" return to the invoice itself,
// and what the writer expressed by leaving elements out is rebuilt here.
void TNFSeR_ISSLencois::LerXmlRps(const TVexaXmlNode* N) {
  TNFSe& f = *NFSe;
  f.Prestador.IdentificacaoPrestador.InscricaoMunicipal = LerStr(N, "InscricaoMunicipal");
  const TVexaXmlNode* pas = Filho(N, "PASNF");
  f.Numero = LerStr(pas, "Numero");
  f.DataEmissao = LerData(pas, "Data", tcDat);
  if (const TVexaXmlNode* T = Filho(N, "Tomador")) {
    auto& t = f.Tomador;
    // Whether the issuer is a company: its kind, as the RPS carries no issuer document.
    if (Filho(T, "Particular"))
      f.Prestador.IdentificacaoPrestador.Tipo = LerStr(T, "Particular") == "0" ? tpPJdoMunicipio : tpPF;
    t.IdentificacaoTomador.CpfCnpj = LerStr(T, "CPF_CNPJ");
    // The layout leaves the document out only for a taker abroad.
    if (!Filho(T, "CPF_CNPJ") && Filho(T, "Endereco")) t.Endereco.UF = "EX";
    t.RazaoSocial = LerStr(T, "Nome");
    t.Contato.Email = LerStr(T, "Email");
    if (const TVexaXmlNode* e = Filho(T, "Endereco")) {
      t.Endereco.Endereco = LerStr(e, "Logradouro");
      t.Endereco.Numero = LerStr(e, "Numero");
      t.Endereco.Complemento = LerStr(e, "Complemento");
      t.Endereco.Bairro = LerStr(e, "Bairro");
      t.Endereco.CodigoMunicipio = LerStr(e, "Municipio");
      const std::string cod = OnlyNumber(t.Endereco.CodigoMunicipio);
      // Below 10 digits the code fits an int, so the conversion cannot overflow.
      if (!cod.empty() && cod.size() < 10) {
        std::string uf;
        t.Endereco.xMunicipio = ObterNomeMunicipioUF(std::stoi(cod), uf);
        // Fills the state only when none is set, so the "EX" given above to a taker abroad
        // survives the lookup.
        if (t.Endereco.UF.empty()) t.Endereco.UF = uf;
      }
    }
  }
  f.Servico.CodigoMunicipio = LerStr(N, "CidadeExecucao");
  // The writer's discrimination, its lines given back.
  f.Servico.Descricao = RestaurarQuebras(LerStr(N, "Descricao"));
  // The writer takes its text from Discriminacao, so it has to be filled too for a read RPS to be
  // written again with its description.
  f.Servico.Discriminacao = f.Servico.Descricao;
  LerValores(*this, f.Servico.Valores, N);
  if (const TVexaXmlNode* r = Filho(N, "RecolhimentoFora")) {
    f.Servico.ResponsavelRetencao = LerStr(r, "Obrigacao") == "1" ? rtTomador : rtPrestador;
    // Replaces the rate LerValores has just read from the main group, so this must come after that
    // call.
    f.Servico.Valores.Aliquota = LerDec(r, "Aliquota", tcDe6);
    // The group names no municipality: the tax is due where the service was rendered,
    // else (no place stated) in the provider's municipality, as an NFS-e reads it.
    const std::string& execucao = f.Servico.CodigoMunicipio;
    // The same digit and length test as in MunicipioProvedor keeps std::stoi in range. A place of
    // "1234567" becomes the incidence; an empty or non-numeric one gives 0 and falls back to the
    // provider's municipality.
    const int local = !execucao.empty() && OnlyNumber(execucao) == execucao && execucao.size() < 10 ? std::stoi(execucao) : 0;
    f.Servico.MunicipioIncidencia = local > 0 ? local : MunicipioProvedor(*FPAOwner());
  }
}

}  // namespace vexa
